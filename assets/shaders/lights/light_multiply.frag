// Program: light multiply (lighting component, with fullscreen.vert) — the
// full-screen pass that multiplies the finished world picture on the window by
// its light: the ambient level plus the flashlight cones of the half-resolution
// light buffer, at most 1. Drawn with multiplying blending (destination times
// this colour), which a software rasteriser does on a fast path.
#version 330 core
in vec2 v_uv;

uniform float ambient;           // 0..1
uniform sampler2D light_buffer;  // half resolution, nearest

out vec4 frag_color;

void main() {
  frag_color = vec4(min(vec3(1.0), vec3(ambient) + texture(light_buffer, v_uv).rgb), 1.0);
}
