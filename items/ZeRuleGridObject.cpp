#include "ZeRuleGridObject.h"
