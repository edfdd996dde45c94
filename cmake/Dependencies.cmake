# Every external library, found once and exposed as an imported target.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(DUKTAPE REQUIRED IMPORTED_TARGET duktape)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
# The desktop's secret service, for the remembered password.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# Always take cpp-httplib's own flags: they change the layout of its classes.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

find_library(XDO_LIBRARY xdo)
find_path(XDO_INCLUDE_DIR xdo.h)

if(SMS_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Multimedia DBus Test)
endif()
if(SMS_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(SMS_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
