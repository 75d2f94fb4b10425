/*
 * Finds a resource type's entry by walking the table in order; the reference form turns a miss
 * into the scrap_pile entry, which must therefore stay listed.
 */
#include "server/entities/resource_types.h"

namespace morevanth {

const ResourceProperties* find_resource_type(std::string_view resource_type) {
  for (const ResourceProperties& entry : RESOURCE_TYPES) {
    if (entry.resource_type == resource_type) return &entry;
  }
  return nullptr;
}

const ResourceProperties& resource_properties(std::string_view resource_type) {
  if (const ResourceProperties* entry = find_resource_type(resource_type)) return *entry;
  return *find_resource_type("scrap_pile");
}

}  // namespace morevanth
