#include "http/client.h"
#include "../app/mainwindow.h"
#include <browser/webbrowser.h>
