// Program: copy (render core, with fullscreen.vert) — a texture over the whole viewport, times a tint.
#version 330 core
in vec2 v_uv;

uniform sampler2D u_texture;
uniform vec4 u_tint;

out vec4 frag_color;

void main() {
  frag_color = texture(u_texture, v_uv) * u_tint;
}
