#include "vurex/test/OdbcLeakSuppressions.h"
