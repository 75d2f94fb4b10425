// Program: any full-screen pass of the render core (draw_fullscreen) — one triangle
// covering the viewport, built from gl_VertexID; v_uv is (0, 0) at the bottom-left.
#version 330 core
out vec2 v_uv;

void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
