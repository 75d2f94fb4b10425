// Program: shape (render core) — the vertex colour as is.
#version 330 core
in vec4 v_color;

out vec4 frag_color;

void main() {
  frag_color = v_color;
}
