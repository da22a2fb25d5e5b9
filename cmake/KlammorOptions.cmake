# Build constants. The defaults use the reserved example domain, so that a build made
# without the maker's real values never reaches a stranger's server.
set (KLAMMOR_MAKER_DOMAIN     "veldorn.example"               CACHE STRING "The maker's domain: download addresses must lie inside it")
set (KLAMMOR_WEB_HOST         "www.veldorn.example"           CACHE STRING "The maker's web host, serving the version description and the product page")
set (KLAMMOR_HOME_PAGE        "https://veldorn.example"       CACHE STRING "The maker's home page")
set (KLAMMOR_DONATION_PAGE    "https://donate.veldorn.example/klammor" CACHE STRING "The maker's donation page")
set (KLAMMOR_DONATION_SERVICE "VELDORN TIP JAR"               CACHE STRING "The name of the donation service")

option (KLAMMOR_BUILD_TESTS      "Build the GoogleTest suites"        ON)
option (KLAMMOR_BUILD_BENCHMARKS "Build the Google Benchmark programs" ON)
