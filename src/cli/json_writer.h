// navareo-cli's JSON writer; it lives in the zonetext library.
#pragma once

#include "zonetext/json_writer.h"
