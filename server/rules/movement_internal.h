// Pieces of the movement point tests shared by the move correction, which
// gathers its candidates once per move instead of once per sub-step.
#pragma once

#include <string>
#include <string_view>

namespace morevanth {

struct RuleContext;
class ResourceNode;
class FurnitureEntity;
class Hole;
class TerrainReader;

// Biome id under which resource shapes of a layer are looked up.
std::string resource_shape_biome(const RuleContext& ctx, int layer);
bool point_in_resource(const RuleContext& ctx, const ResourceNode& node, std::string_view biome, double x,
                       double y);
bool point_in_furniture(const RuleContext& ctx, const FurnitureEntity& piece, double x, double y);
bool hole_blocks(const Hole& hole, double x, double y, bool include_finished, double radius);
// Inside the shape of the wall placed in the point's own tile, read through
// `terrain` (which remembers the chunks it looked up, and names the layer).
bool building_wall_blocks(const RuleContext& ctx, TerrainReader& terrain, double x, double y);
// Terrain (unloaded counts as blocked), resources, walls, furniture and
// undecided holes all leave the feet point free.
bool feet_point_standable(const RuleContext& ctx, double fx, double fy, int layer);

}  // namespace morevanth
