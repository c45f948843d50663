// KZLoader's simulated devices and link rig, reused as they are: they live with the loader's own tests, which
// build no library of them.
#include "loader/core/simdevice.cpp"
#include "loader/core/rig.cpp"
