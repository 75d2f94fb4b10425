// Program: cone light (ConeLightLayer, lighting component) — one instance per
// flashlight. The four corners of the unit quad are moved onto the triangle that
// bounds the cone's sector (apex, and the two edges carried out to
// radius / cos(half angle), where their far side touches the arc), so only the
// lit part of the light buffer is filled. Wide cones use the square around the
// apex instead.
#version 330 core
layout(location = 0) in vec2 in_vert;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec2 in_instance_position;
layout(location = 3) in float in_instance_radius;
layout(location = 4) in float in_instance_attenuation;
layout(location = 5) in vec3 in_instance_color;
layout(location = 6) in vec2 in_instance_angles;  // direction (radians), opening (degrees)

uniform vec2 cam_center;  // world px at the middle of the target
uniform vec2 view_size;   // world px the target spans
uniform vec2 offset;      // world shift of every light

out vec2 v_world;
flat out vec2 v_apex;
flat out float v_radius;
flat out float v_attenuation;
flat out vec3 v_color;
flat out float v_direction;
flat out float v_half_angle;

void main() {
  vec2 apex = in_instance_position + offset;
  float radius = max(in_instance_radius, 0.0);
  float half_angle = radians(clamp(in_instance_angles.y, 0.0, 360.0)) * 0.5;
  float dir = in_instance_angles.x;
  vec2 p;
  if (half_angle <= radians(60.0)) {
    float reach = radius / cos(half_angle);
    vec2 left = vec2(cos(dir + half_angle), sin(dir + half_angle)) * reach;
    vec2 right = vec2(cos(dir - half_angle), sin(dir - half_angle)) * reach;
    // Strip order (-1,1) (-1,-1) (1,1) (1,-1): two corners on the apex, so the
    // first triangle is empty and the second is the sector's bound.
    p = in_vert.x < 0.0 ? apex : apex + (in_vert.y > 0.0 ? left : right);
  } else {
    p = apex + in_vert * radius;
  }
  v_world = p;
  v_apex = apex;
  v_radius = radius;
  v_attenuation = in_instance_attenuation;
  v_color = in_instance_color / 255.0;
  v_direction = dir;
  v_half_angle = half_angle;
  gl_Position = vec4((p - cam_center) / (view_size * 0.5), 0.0, 1.0);
}
