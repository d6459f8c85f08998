// The text forms of the area table that navareo-cli prints; they live in the
// zonetext library, which the map window shares.
#pragma once

#include "zonetext/zones_text.h"
