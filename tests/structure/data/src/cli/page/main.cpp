#include "pagecommand.h"
#include "browser/webbrowser.h"
#include "ui/textpane.h"
#include <QDir>
