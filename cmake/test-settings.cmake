# Initial cache of the build settings that the tests expect (cmake -C): the
# test platform that the mock of tests/support serves, and its credential
# service. The test scripts, scripts/fuzz.sh and bench/run configure every
# build folder with it.
set(VEMRA_WEB_ORIGIN "https://app.vemra.test" CACHE STRING "")
set(VEMRA_SIBLING_ORIGIN "https://yelk.vemra.test" CACHE STRING "")
set(VEMRA_PLATFORM_DOMAIN "vemra.test" CACHE STRING "")
set(VEMRA_CREDENTIAL_SERVICE "io.vemra.test.signin" CACHE STRING "")
set(VEMRA_COMPANY_NAME "Vemra Test" CACHE STRING "")
