// The test beds Test and Test2.

#include "CaseTestSupport.h"
