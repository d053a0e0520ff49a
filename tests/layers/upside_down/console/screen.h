// A console header that reaches across into the book layer, its neighbour: refused as well.
#pragma once
#include "book/book.h"
