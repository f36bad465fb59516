// The private print server of the end-to-end print tests (made by their main).
#pragma once

#include "cups_server.h"

testing_support::CupsServer& cupsTestServer();
