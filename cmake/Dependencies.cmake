# Every third-party library comes from a Debian package (scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(msgpack-cxx CONFIG QUIET)
if(NOT TARGET msgpackc-cxx)
  find_package(msgpack CONFIG REQUIRED)
endif()
find_package(nlohmann_json CONFIG REQUIRED)
find_package(GEOS CONFIG REQUIRED)
find_package(tinyxml2 CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)

# Standalone asio ships headers only and no CMake package.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(morevanth_asio INTERFACE)
target_include_directories(morevanth_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(morevanth_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(morevanth_asio INTERFACE Threads::Threads)
# asio looks for clang's coroutines only in libc++'s <experimental/coroutine>;
# clang with libstdc++ has the standard <coroutine>, which asio then uses.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_definitions(morevanth_asio INTERFACE ASIO_HAS_CO_AWAIT=1)
endif()

add_library(morevanth_msgpack INTERFACE)
target_link_libraries(morevanth_msgpack INTERFACE msgpackc-cxx)
target_compile_definitions(morevanth_msgpack INTERFACE MSGPACK_NO_BOOST)

if(MOREVANTH_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(MOREVANTH_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
