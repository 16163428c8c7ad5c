#pragma once

// Kept for the media parsers that include it from here.
#include "platform/base/ByteOrder.h"
