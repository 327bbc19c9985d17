#pragma once
#include "text/textlines.h"
#include "app/mainflags.h"
