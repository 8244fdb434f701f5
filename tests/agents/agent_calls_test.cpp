#include "agents/agent_calls.h"
