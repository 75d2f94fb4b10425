// A linked GL program built from two GLSL files ("#version 330 core"). Compile
// and link failures print one line naming the file and the driver's log, and
// give no program. Uniform locations are looked up once and cached.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace morevanth::gfx {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(ShaderProgram&& other) noexcept;
  ShaderProgram& operator=(ShaderProgram&& other) noexcept;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  static std::optional<ShaderProgram> from_files(const std::string& vertex_path,
                                                 const std::string& fragment_path,
                                                 std::string* error = nullptr);
  // `name` labels the log lines (normally the file names).
  static std::optional<ShaderProgram> from_source(std::string_view name, std::string_view vertex_source,
                                                  std::string_view fragment_source,
                                                  std::string* error = nullptr);

  void use() const;
  std::uint32_t id() const { return id_; }

  // -1 when the program has no active uniform of that name (setting it is then a no-op).
  int uniform_location(std::string_view name);
  void set(std::string_view name, int value);
  void set(std::string_view name, float value);
  void set(std::string_view name, const glm::vec2& value);
  void set(std::string_view name, const glm::vec3& value);
  void set(std::string_view name, const glm::vec4& value);
  void set(std::string_view name, const glm::mat4& value);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  void release();

  std::uint32_t id_ = 0;
  std::unordered_map<std::string, int, Hash, std::equal_to<>> locations_;
};

}  // namespace morevanth::gfx
