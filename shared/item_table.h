// The built-in item definitions, in registration order.
#pragma once

#include <vector>

#include "shared/item_types.h"

namespace morevanth {

std::vector<Item> builtin_item_definitions();

}  // namespace morevanth
