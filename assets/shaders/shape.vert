// Program: shape (render core) — coloured triangles of the shape batch.
#version 330 core
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec4 in_color;

uniform mat4 u_projection;

out vec4 v_color;

void main() {
  v_color = in_color;
  gl_Position = u_projection * vec4(in_position, 0.0, 1.0);
}
