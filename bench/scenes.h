// bench/scenes.h - photographs made from arithmetic for the album benchmark: mountain lakes,
// streets and flower close-ups, with the detail at every scale, the hard edges, the smooth
// out-of-focus areas, the vignetting and the sensor noise of camera pictures, so that coders
// and scalers work as hard on them as on real photographs.
//
// Operations:
//   RenderScene(width, height, seed)   an upright 24-bit picture; the seed picks the scene,
//                                      its light and its noise
#pragma once
#include <cstdint>

#include "imaging/picture.h"

Picture RenderScene(int width, int height, uint32_t seed);
