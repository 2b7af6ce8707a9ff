#pragma once
#include "memory/memory_source.h"
