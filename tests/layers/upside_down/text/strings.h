// A text-layer header that reaches up into the book layer: what the layer check must refuse.
#pragma once
#include "book/book.h"
