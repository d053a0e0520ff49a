// Below nothing wrong: the book layer may use the text layer.
#pragma once
#include "text/strings.h"
