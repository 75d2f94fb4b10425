/*
 * Builds GL programs from vertex and fragment sources and sets their uniforms by name. Loading
 * from files reads both texts and hands them to the source path, which compiles, links and cleans
 * up its intermediate shaders on each outcome. A finished program has one owner: moves transfer
 * the id, and release queues it for deferred deletion. Locations are looked up once per name and
 * kept with the program they belong to.
 */
#include "client/gfx/shader_program.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <fstream>
#include <glm/gtc/type_ptr.hpp>
#include <sstream>
#include <utility>

#include "client/gfx/gl_garbage.h"
#include "shared/console.h"

namespace morevanth::gfx {

namespace {

// Returns false only when the file cannot be opened; an empty file counts as read and leaves `out`
// empty.
bool read_text(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

// The info log of a shader or program, without its trailing newline and NUL.
template <typename GetIv, typename GetLog>
std::string info_log(GLuint object, GetIv get_iv, GetLog get_log) {
  // GL's length includes the terminating NUL. A log of "bad" plus newline reports 5, fills five
  // characters and is trimmed to "bad". A length of 0 skips the second query and gives an empty
  // string.
  GLint length = 0;
  get_iv(object, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(0, length)), '\0');
  if (length > 0) {
    get_log(object, length, nullptr, log.data());
  }
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) {
    log.pop_back();
  }
  return log;
}

std::string shader_log(GLuint shader) {
  return info_log(shader, glGetShaderiv, glGetShaderInfoLog);
}

std::string program_log(GLuint program) {
  return info_log(program, glGetProgramiv, glGetProgramInfoLog);
}

// Returns 0 on failure, with the shader already deleted; on success the caller owns the id and
// must delete it.
GLuint compile(GLenum stage, std::string_view source, std::string_view name, std::string* error) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.data();
  // The length is passed explicitly because a string_view need not end in NUL.
  const auto length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    // The log has to be fetched before the shader is deleted.
    const std::string log = shader_log(shader);
    const char* stage_name = stage == GL_VERTEX_SHADER ? "vertex" : "fragment";
    console_print("❌ Shader compile failed ({} stage of {}): {}", stage_name, name, log);
    if (error != nullptr) {
      *error = std::string(stage_name) + " stage: " + log;
    }
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
  release();
}

// Leaving 0 in the source matters: its destructor also calls release(), and would otherwise queue
// the program now owned here.
ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : id_(std::exchange(other.id_, 0)), locations_(std::move(other.locations_)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
  // Without this test a self-move would queue the object's own program for deletion.
  if (this != &other) {
    release();
    id_ = std::exchange(other.id_, 0);
    locations_ = std::move(other.locations_);
  }
  return *this;
}

void ShaderProgram::release() {
  // Queues rather than deletes, so destruction needs no current context. Repeated calls are
  // harmless because the id becomes 0, which the queue skips.
  gl_garbage().push(GlGarbage::Kind::kProgram, id_);
  id_ = 0;
  // Locations are valid only for the program that reported them.
  locations_.clear();
}

std::optional<ShaderProgram> ShaderProgram::from_files(const std::string& vertex_path,
                                                       const std::string& fragment_path, std::string* error) {
  std::string vs;
  std::string fs;
  // The pairs hold references, so reading into `out` fills vs and fs directly. The vertex file is
  // tried first, and the first unreadable one ends the loading.
  for (const auto& [path, out] : {std::pair<const std::string&, std::string&>{vertex_path, vs},
                                  std::pair<const std::string&, std::string&>{fragment_path, fs}}) {
    if (!read_text(path, out)) {
      console_print("❌ Shader file not readable: {}", path);
      if (error != nullptr) {
        *error = "cannot read " + path;
      }
      return std::nullopt;
    }
  }
  // The joined paths serve as the name shown in compile and link messages.
  return from_source(vertex_path + " + " + fragment_path, vs, fs, error);
}

std::optional<ShaderProgram> ShaderProgram::from_source(std::string_view name, std::string_view vertex_source,
                                                        std::string_view fragment_source,
                                                        std::string* error) {
  // Creation needs the context current on this thread, as the shaders are made and deleted
  // directly instead of through the queue.
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex_source, name, error);
  if (vs == 0) {
    return std::nullopt;
  }
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source, name, error);
  if (fs == 0) {
    // The vertex shader compiled successfully and nothing else owns it yet.
    glDeleteShader(vs);
    return std::nullopt;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // The linked program keeps its own executable, so the shaders can go whether or not linking
  // worked. Detaching first lets deletion free them at once; an attached shader would only be
  // marked for deletion.
  glDetachShader(program, vs);
  glDetachShader(program, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string log = program_log(program);
    console_print("❌ Shader link failed ({}): {}", name, log);
    if (error != nullptr) {
      *error = "link: " + log;
    }
    glDeleteProgram(program);
    return std::nullopt;
  }
  ShaderProgram result;
  // The id is held by an owning object from here on and passes to the returned optional by move,
  // leaving the local with 0.
  result.id_ = program;
  return result;
}

void ShaderProgram::use() const {
  glUseProgram(id_);
}

// A hit needs no string allocation. On a miss the name is copied, both as the map key and to give
// GL a NUL-terminated string.
int ShaderProgram::uniform_location(std::string_view name) {
  if (auto it = locations_.find(name); it != locations_.end()) {
    return it->second;
  }
  const std::string key(name);
  const int location = id_ == 0 ? -1 : glGetUniformLocation(id_, key.c_str());
  // A location of -1 is stored too, so an absent uniform is queried once. GL ignores writes to -1,
  // which makes setting a uniform the shader does not use a no-op.
  locations_.emplace(key, location);
  return location;
}

// The setters assume the program is in use (use() first), as GL 3.3 requires.
void ShaderProgram::set(std::string_view name, int value) {
  // Also serves samplers, where the value is the texture unit and not a texture id.
  glUniform1i(uniform_location(name), value);
}
void ShaderProgram::set(std::string_view name, float value) {
  glUniform1f(uniform_location(name), value);
}
void ShaderProgram::set(std::string_view name, const glm::vec2& value) {
  glUniform2fv(uniform_location(name), 1, glm::value_ptr(value));
}
void ShaderProgram::set(std::string_view name, const glm::vec3& value) {
  glUniform3fv(uniform_location(name), 1, glm::value_ptr(value));
}
void ShaderProgram::set(std::string_view name, const glm::vec4& value) {
  glUniform4fv(uniform_location(name), 1, glm::value_ptr(value));
}
void ShaderProgram::set(std::string_view name, const glm::mat4& value) {
  // GL_FALSE means no transpose: glm stores matrices column by column, as GL expects.
  glUniformMatrix4fv(uniform_location(name), 1, GL_FALSE, glm::value_ptr(value));
}

}  // namespace morevanth::gfx
