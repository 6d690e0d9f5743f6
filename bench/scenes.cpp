// bench/scenes.cpp - scene rendering for the album benchmark.
//
// A scene is painted one row at a time into floats, then lit (vignetting, white balance) and
// given sensor grain on its way into the picture's bytes. Texture is fractal value noise:
// octaves of a hashed lattice, each half the size of the one before, down to two pixels.
// Within a row the lattice is interpolated downwards once per octave, so a pixel costs one
// interpolation per octave and a 24-megapixel scene takes about a second.
#include "bench/scenes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Channels are floats on the 0..255 scale of the output bytes. They may leave that range while
// painting and are only clamped in FinishRow.
struct Rgb {
  float r, g, b;
};

// Linear blend: t = 0 gives a and t = 1 gives b. t is not clamped, so callers keep it in 0..1.
Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Times(Rgb a, float f) { return {a.r * f, a.g * f, a.b * f}; }
float Clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }
// A cubic ease that is 0 at `from` and 1 at `to`. `to` may be below `from`: PaintCloseUpRow's (1,
// 0.8) makes the ramp run the other way.
float SmoothStep(float from, float to, float v) {
  float t = Clamp01((v - from) / (to - from));
  return t * t * (3 - 2 * t);
}

// An integer bit mixer that spreads every input bit over the whole word. It feeds both the lattice
// values and Random's seed.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// The choices a scene makes, and its grain.
struct Random {
  uint32_t state;
  // OR-ing in 1 keeps the state nonzero; an xorshift state of zero would return zero forever.
  explicit Random(uint32_t seed) : state(Hash(seed) | 1) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // The top 24 bits scaled by 2^-24 give a float in [0, 1) with every step exactly representable.
  float Unit() { return float(Next() >> 8) * (1.f / 16777216.f); }
  float Between(float a, float b) { return a + (b - a) * Unit(); }
  // Close to normal, mean 0 and deviation 1: the sum of four random bytes.
  float Normal() {
    uint32_t v = Next();
    // Four uniform bytes sum to a mean of 4 x 127.5 = 510. Their deviation is sqrt(4 x (256^2 - 1)
    // / 12), about 147.8, hence the two constants.
    float sum = float((v & 255) + ((v >> 8) & 255) + ((v >> 16) & 255) + (v >> 24));
    return (sum - 510.f) * (1.f / 147.8f);
  }
};

// Gives a value in [-1, 1) that depends only on (ix, iy, seed). Rows computed separately therefore
// meet without seams.
float Lattice(int ix, int iy, uint32_t seed) {
  uint32_t h = Hash(uint32_t(ix) * 0x9E3779B1u ^ Hash(uint32_t(iy) ^ seed));
  return float(h >> 8) * (2.f / 16777216.f) - 1.f;
}

// Octaves from `period` (in lattice units) down to `finest` pixels, each half the period and
// `gain` times the amplitude of the one before.
struct Fractal {
  float period;
  float gain;
  uint32_t seed;
  float finest = 2;   // pixels
  float rowStep = 0;  // lattice units from one row to the next, when more than across
};

// Adds the noise at the points (x0 + i dx, v), i = 0 .. width - 1, to out[i].
void AddFractalRow(float* out, int width, float x0, float dx, float v, const Fractal& f,
                   std::vector<float>& column) {
  float period = f.period, amplitude = 1;
  // `pixel` is the ground each output pixel covers, across (dx) or down (rowStep), whichever is
  // larger. An octave is kept only while its period spans at least `finest` of those.
  float pixel = std::max(std::fabs(dx), f.rowStep);  // finer octaves would only alias
  // For example, period 200 with finest 2 and pixel 1 runs the octaves 200, 100, …, 3.125 (7 in
  // all), because 1.5625 falls below 2.
  for (int octave = 0; octave < 16 && period >= f.finest * pixel; ++octave) {
    // Offsetting each octave's lattice keeps the grid lines of different octaves from lining up,
    // which would show as straight seams.
    float inv = 1 / period, shift = 0.618f * float(octave);  // no lattice line in common
    float ly = v * inv + shift, fy = std::floor(ly), ty = ly - fy;
    // Fading the fraction with 3t² - 2t³ makes the noise's slope continuous across lattice lines.
    ty = ty * ty * (3 - 2 * ty);
    float first = x0 * inv + shift, step = dx * inv, last = first + step * float(width - 1);
    // The lattice columns the row touches. min and max are taken because dx may be negative.
    int i0 = int(std::floor(std::min(first, last))), i1 = int(std::floor(std::max(first, last)));
    // Holds one vertically interpolated value for each lattice column from i0 to i1 + 1. The +2
    // adds room for i1's right neighbour, so c[i + 1] below stays in range.
    column.resize(size_t(i1 - i0 + 2));
    // Each octave gets its own seed, so the octaves do not repeat one another.
    uint32_t seed = f.seed + uint32_t(octave) * 0x632BE5ABu;
    for (int i = i0; i <= i1 + 1; ++i) {
      float a = Lattice(i, int(fy), seed), b = Lattice(i, int(fy) + 1, seed);
      column[size_t(i - i0)] = a + (b - a) * ty;
    }
    const float* c = column.data();
    for (int x = 0; x < width; ++x) {
      float lx = first + step * float(x), fl = std::floor(lx), t = lx - fl;
      int i = int(fl) - i0;
      t = t * t * (3 - 2 * t);
      // With gain 0.5 the octaves weigh 1, 0.5, 0.25, …, so a row's values stay within about ±2.
      out[x] += amplitude * (c[i] + (c[i + 1] - c[i]) * t);
    }
    period *= 0.5f;
    amplitude *= f.gain;
  }
}

// One noise row: fills `out` afresh.
void FractalRow(std::vector<float>& out, int width, float x0, float dx, float v, const Fractal& f,
                std::vector<float>& column) {
  // `assign` both sizes and zeroes the buffer, which AddFractalRow needs because it only adds.
  out.assign(size_t(width), 0.f);
  AddFractalRow(out.data(), width, x0, dx, v, f, column);
}

struct Light {
  Rgb zenith, horizon, glow;
  float sunX, sunY, sunRadius;
  float cover;     // cloud threshold: the higher, the fewer clouds
  float vignette;  // light lost in the corners
  float grain;     // sensor noise in levels at mid grey: the camera's sensitivity
  Rgb balance;
};

Light ChooseLight(Random& rng, int width, int height) {
  Light l;
  // The product of two uniforms leans toward 0, so most skies are day blue and orange evenings are
  // rarer.
  float evening = rng.Unit() * rng.Unit();
  l.zenith = Mix({38, 88, 178}, {70, 70, 138}, evening);
  l.horizon = Mix({176, 204, 232}, {250, 186, 126}, evening);
  l.glow = Mix({255, 250, 232}, {255, 168, 84}, evening);
  l.sunX = rng.Between(0.05f, 0.95f) * float(width);
  l.sunY = rng.Between(0.0f, 0.4f) * float(height);
  l.sunRadius = rng.Between(0.15f, 0.45f) * float(height);
  l.cover = rng.Between(-0.15f, 0.6f);
  l.vignette = rng.Between(0.1f, 0.4f);
  l.grain = rng.Between(1.5f, 5.f);
  // Only red and blue are scaled; green stays at 1, so the balance tints without changing overall
  // brightness much.
  l.balance = {rng.Between(0.95f, 1.05f), 1, rng.Between(0.94f, 1.05f)};
  return l;
}

// Shared buffers of one rendering.
struct Rows {
  // These buffers are reused for every row, so a rendering allocates only when they first grow.
  // `row` holds the painted colours that FinishRow turns into bytes.
  std::vector<float> clouds, a, b, c, column;
  std::vector<Rgb> row;
};

// The sky along row y, from the zenith to the horizon at row `horizon`, with the sun's glow
// and clouds.
void PaintSky(const Light& l, int y, float horizon, int width, int height, Rows& rows) {
  // dx 0.4 stretches the noise 2.5 times across, so clouds come out wider than tall. The fixed
  // seed 77 leaves only the light chosen from the scene's seed to vary them.
  FractalRow(rows.clouds, width, 0, 0.4f, float(y), {0.55f * float(height), 0.55f, 77},
             rows.column);
  // The colour runs from zenith at row 0 to horizon colour at row `horizon`. Clamping keeps rows
  // below the horizon at the horizon colour.
  Rgb base = Mix(l.zenith, l.horizon, std::pow(Clamp01(float(y) / horizon), 0.8f));
  float dy2 = (float(y) - l.sunY) * (float(y) - l.sunY), inv = 1 / (l.sunRadius * l.sunRadius);
  for (int x = 0; x < width; ++x) {
    // Glow falls as 1 / (1 + 3 d² / r²): it is 1 at the sun and 0.25 at one sunRadius away.
    float dx = float(x) - l.sunX, glow = 1 / (1 + 3 * (dx * dx + dy2) * inv);
    Rgb c = Mix(base, l.glow, 0.55f * glow);
    // Clouds ramp from none where the noise equals `cover` to full at cover + 0.45, so a higher
    // cover leaves fewer clouds.
    float v = rows.clouds[size_t(x)], cloud = SmoothStep(l.cover, l.cover + 0.45f, v);
    if (cloud > 0) {
      Rgb white =
          Times(Mix({226, 229, 236}, l.glow, 0.35f * glow), 0.74f + 0.3f * Clamp01(v - l.cover));
      c = Mix(c, white, 0.93f * cloud);
    }
    rows.row[size_t(x)] = c;
  }
}

// Vignetting, white balance and grain, into the picture's row y.
void FinishRow(const Light& l, int y, Picture& p, uint32_t seed, Rows& rows) {
  // The grain generator is seeded from the scene's seed and the row number. Each row's grain is
  // therefore the same however the rows are reached.
  Random grain(seed * 0x9E3779B1u + uint32_t(y));
  float hw = 0.5f * float(p.width), hh = 0.5f * float(p.height);
  // `corner` is one over the squared distance to a corner. Light falls from 1 at the centre to 1 -
  // vignette in the corners.
  float dy2 = (float(y) - hh) * (float(y) - hh), corner = 1 / (hw * hw + hh * hh);
  uint8_t* out = &p.pixels[size_t(y) * p.width * 3];
  for (int x = 0; x < p.width; ++x, out += 3) {
    float dx = float(x) - hw, light = 1 - l.vignette * (dx * dx + dy2) * corner;
    Rgb c = rows.row[size_t(x)];
    float v[3] = {c.r * l.balance.r * light, c.g * light, c.b * l.balance.b * light};
    float luma = Clamp01((0.3f * v[0] + 0.59f * v[1] + 0.11f * v[2]) * (1 / 255.f));
    // Grain deviation grows with the square root of luma: 0.45 x grain in black and the full grain
    // at white. `shared` moves all three channels together.
    float sigma = l.grain * (0.45f + 0.55f * std::sqrt(luma)), shared = sigma * grain.Normal();
    uint32_t chroma = grain.Next();
    for (int k = 0; k < 3; ++k) {
      // Each channel gets its own byte of `chroma`, centred on 128, adding colour noise of up to
      // about ±0.87 sigma.
      float own = float(int((chroma >> (8 * k)) & 255) - 128) * (0.0068f * sigma);
      // The +0.5 rounds to the nearest level. The clamp keeps the value inside 0..255 before the
      // cast to a byte.
      out[k] = uint8_t(std::clamp(v[k] + shared + own + 0.5f, 0.f, 255.f));
    }
  }
}

// ---- A mountain lake: sky, a jagged far ridge with snow, a forest edge, the lake with the
// reflection of all that, and a meadow in perspective.

struct Lake {
  float horizon;
  std::vector<float> far, near, shore;
  float farTop, nearTop, shoreBottom;
  Rgb rock, forest, grass, dry, water;
};

std::vector<float> RidgeLine(int width, float period, float gain, uint32_t seed, Rows& rows) {
  std::vector<float> line;
  FractalRow(line, width, 0, 1, 0, {period, gain, seed}, rows.column);
  // v / (0.45 + |v|) squashes the unbounded noise into (-1, 1), and the outer terms map that onto
  // (0, 1).
  for (float& v : line) v = 0.5f + 0.5f * v / (0.45f + std::fabs(v));
  return line;
}

Lake PlanLake(Random& rng, int width, int height, Rows& rows) {
  Lake s;
  float h = float(height), w = float(width);
  s.horizon = rng.Between(0.42f, 0.6f) * h;
  float peaks = rng.Between(0.12f, 0.3f) * h, shoreDepth = rng.Between(0.1f, 0.22f) * h;
  s.far = RidgeLine(width, rng.Between(0.4f, 0.9f) * w, 0.56f, rng.Next(), rows);
  s.near = RidgeLine(width, rng.Between(0.15f, 0.3f) * w, 0.62f, rng.Next(), rows);
  s.shore = RidgeLine(width, 0.5f * w, 0.58f, rng.Next(), rows);
  // A larger v gives a higher peak, that is, a smaller row. Every peak keeps at least 0.02 h above
  // the horizon.
  for (float& v : s.far) v = s.horizon - 0.02f * h - peaks * v;
  for (float& v : s.near) v = s.horizon - 0.01f * h - 0.07f * h * v;
  // The shore lies below the horizon at between 0.7 and 1.3 times shoreDepth.
  for (float& v : s.shore) v = s.horizon + shoreDepth * (0.7f + 0.6f * v);
  // These extremes let the painters skip computing noise rows that no ridge or shore reaches.
  s.farTop = *std::min_element(s.far.begin(), s.far.end());
  s.nearTop = *std::min_element(s.near.begin(), s.near.end());
  s.shoreBottom = *std::max_element(s.shore.begin(), s.shore.end());
  s.rock = Mix({112, 112, 122}, {140, 120, 100}, rng.Unit());
  s.forest = Mix({34, 62, 30}, {52, 70, 36}, rng.Unit());
  s.grass = Mix({72, 118, 40}, {96, 128, 52}, rng.Unit());
  s.dry = {150, 136, 86};
  s.water = Mix({40, 70, 90}, {30, 80, 80}, rng.Unit());
  return s;
}

void PaintLakeRow(const Lake& s, const Light& l, int y, const Picture& p, Rows& rows) {
  int width = p.width;
  float h = float(p.height), fy = float(y);
  Rgb* row = rows.row.data();
  if (fy < s.horizon) {
    PaintSky(l, y, s.horizon, width, p.height, rows);
    // rows.a is filled only from farTop down. The loop reads it only where fy >= far[i], and
    // far[i] >= farTop, so the rows skipped here are never read.
    if (fy >= s.farTop) FractalRow(rows.a, width, 0, 1, fy, {0.16f * h, 0.56f, 11}, rows.column);
    size_t lastColumn = size_t(width - 1);
    float relief = 0.004f * h;
    // In the same way, rows.b is read only in the forest branch, where fy >= near[i] >= nearTop.
    if (fy >= s.nearTop)
      FractalRow(rows.b, width, 0, 2.2f, fy, {0.05f * h, 0.66f, 12}, rows.column);
    for (int x = 0; x < width; ++x) {
      size_t i = size_t(x);
      // Above the far ridge the sky from PaintSky stays.
      if (fy < s.far[i]) continue;
      if (fy < s.near[i]) {
        float tex = rows.a[i], peak = s.horizon - s.far[i];
        // Lit from the left: the texture read as relief.
        float slope = rows.a[std::min(i + 1, lastColumn)] - rows.a[i > 0 ? i - 1 : 0];
        float lit = 1 + std::clamp(slope * relief, -0.45f, 0.45f);
        Rgb c = Times(s.rock, (0.62f + 0.38f * tex) * lit);
        // Snow falls only on peaks rising more than 0.1 h above the horizon. It reaches further
        // down the higher the peak is and where the texture is high.
        if (peak > 0.1f * h && fy - s.far[i] < 0.4f * (peak - 0.1f * h) * (1 + 0.7f * tex))
          c = Times({232, 236, 244}, (0.84f + 0.1f * tex) * lit);
        // Haze toward the horizon colour grows from 22% at the ridge line to 52% at the foot of
        // the peak.
        row[i] = Mix(c, l.horizon, 0.22f + 0.3f * Clamp01((fy - s.far[i]) / (peak + 1)));
      } else {
        row[i] = Mix(Times(s.forest, 0.55f + 0.5f * (rows.b[i] + 0.6f)), l.horizon, 0.1f);
      }
    }
    return;
  }
  // The +1 makes the horizon row's depth 1/h rather than 0, so the perspective divisions below
  // never divide by zero.
  float depth = (fy - s.horizon + 1) / h;
  if (fy < s.shoreBottom)
    FractalRow(rows.c, width, 0, 0.22f, fy * 3, {0.03f * h, 0.6f, 13, 2, 1.5f}, rows.column);
  // The meadow in perspective: farther rows take larger steps across the ground.
  float dx = 0.25f / depth, v = 0.19f * h / depth, dv = 0.19f / (depth * depth);
  FractalRow(rows.a, width, -0.5f * float(width) * dx, dx, v, {0.4f * h, 0.5f, 14, 16, dv},
             rows.column);
  FractalRow(rows.b, width, -0.8f * float(width) * dx, dx * 1.6f, v, {0.03f * h, 0.68f, 15, 2, dv},
             rows.column);
  // The reflection reads row 2 x horizon - y. Rows are painted top to bottom, so that row already
  // holds its final bytes, grain included. It is clamped at row 0.
  int mirror = std::max(0, int(2 * s.horizon - fy));
  const uint8_t* above = &p.pixels[size_t(mirror) * width * 3];
  float swell = 1 + 0.04f * (fy - s.horizon);
  for (int x = 0; x < width; ++x) {
    size_t i = size_t(x);
    if (fy < s.shore[i]) {
      float wave = rows.c[i];
      // The wave noise shifts the mirrored column sideways, and `swell` makes the shift grow
      // toward the viewer.
      int from = std::clamp(x + int(wave * swell), 0, width - 1);
      const uint8_t* m = above + size_t(from) * 3;
      Rgb seen = Times({float(m[0]), float(m[1]), float(m[2])}, 0.82f + 0.18f * wave);
      // The water's own colour rises from 25% at the horizon to 60% at the shore.
      row[i] =
          Mix(seen, s.water, 0.25f + 0.35f * Clamp01((fy - s.horizon) / (s.shore[i] - s.horizon)));
    } else {
      Rgb ground = Mix(s.grass, s.dry, SmoothStep(-0.2f, 0.6f, rows.a[i]));
      row[i] = Times(ground, (0.62f + 0.38f * (rows.b[i] + 0.5f)) * (1.05f - 0.3f * depth));
    }
  }
}

// ---- A street: facades of different heights and colours with rows of framed windows,
// shaded sides and cornices, a pavement of slabs and a road with a dashed line.

struct House {
  int x0, x1;
  float top;
  Rgb wall;
  int cellW, cellH, windowW, windowH, frame, margin;
};

struct Street {
  float kerb;  // the row where the facades meet the pavement
  std::vector<House> houses;
  std::vector<int> owner;  // the house in each column; -1 for a gap
  float highestRoof;
};

Street PlanStreet(Random& rng, int width, int height) {
  static const Rgb walls[] = {{206, 170, 118}, {168, 82, 62},   {226, 222, 210},
                              {142, 142, 148}, {188, 198, 168}, {212, 162, 150}};
  Street s;
  float h = float(height);
  s.kerb = rng.Between(0.6f, 0.76f) * h;
  s.owner.assign(size_t(width), -1);
  s.highestRoof = s.kerb;
  // The first house may start up to 0.1 h left of the picture, so it can be cut off by the left
  // edge.
  for (int x = -int(rng.Between(0, 0.1f) * h); x < width;) {
    // There is a 15% chance of a gap before each house. Gap columns keep owner -1 and show sky.
    if (rng.Unit() < 0.15f) x += int(rng.Between(0.02f, 0.08f) * h);
    House house;
    house.x0 = x;
    house.x1 = x + int(rng.Between(0.16f, 0.42f) * h);
    house.top = s.kerb - rng.Between(0.2f, 0.55f) * h;
    house.wall = walls[rng.Next() % 6];
    // Every house gets at least two window columns. Each cell is at least 4 pixels, and a window
    // fills about 55% by 60% of its cell.
    int columns = std::max(2, int(float(house.x1 - house.x0) / (0.07f * h)));
    house.margin = int(0.03f * h);
    house.cellW = std::max(4, (house.x1 - house.x0 - 2 * house.margin) / columns);
    house.cellH = std::max(4, int(rng.Between(0.075f, 0.1f) * h));
    house.windowW = house.cellW * 11 / 20 + 1;
    house.windowH = house.cellH * 3 / 5 + 1;
    house.frame = std::max(1, int(0.004f * h));
    s.highestRoof = std::min(s.highestRoof, house.top);
    // Columns outside the picture are skipped. Houses never overlap, because each next house
    // starts at the previous x1 or later.
    for (int c = std::max(0, house.x0); c < std::min(width, house.x1); ++c)
      s.owner[size_t(c)] = int(s.houses.size());
    s.houses.push_back(house);
    x = house.x1;
  }
  return s;
}

Rgb PaintFacade(const House& b, const Light& l, float x, float y, float h, float plaster) {
  float lx = x - float(b.x0), ly = y - b.top, wide = float(b.x1 - b.x0);
  Rgb c = Times(b.wall, 0.86f + 0.14f * plaster);
  // The top 0.004 h is the dark cornice; down to 0.022 h the wall lies in its shadow.
  if (ly < 0.004f * h) return Times({64, 58, 56}, 1 + 0.1f * plaster);
  if (ly < 0.022f * h) c = Times(c, 0.68f);
  if (lx > 0.86f * wide) c = Times(c, 0.74f);  // the side away from the sun
  // Windows start `margin` pixels in from the left wall and 0.05 h below the roof.
  int wx = int(lx) - b.margin, wy = int(ly - 0.05f * h);
  if (wx < 0 || lx >= wide - float(b.margin) || wy < 0) return c;
  // Each window sits in the top-left of its cell. Just under it, a band of 2 x frame rows is
  // shaded as the sill's shadow.
  int cx = wx % b.cellW, cy = wy % b.cellH;
  if (cx >= b.windowW) return c;
  if (cy >= b.windowH) return cy < b.windowH + 2 * b.frame ? Times(c, 0.7f) : c;
  if (cx < b.frame || cx >= b.windowW - b.frame || cy < b.frame || cy >= b.windowH - b.frame)
    return Times({236, 233, 226}, 0.9f + 0.1f * plaster);
  // `up` is 1 at the window's top and near 0 at its bottom, so glass reflects more of the horizon
  // toward its top.
  float up = 1 - float(cy) / float(b.windowH);
  return Mix(Times({36, 44, 58}, 1 + 0.3f * plaster), l.horizon, 0.4f * up * up);
}

void PaintStreetRow(const Street& s, const Light& l, int y, const Picture& p, Rows& rows) {
  int width = p.width;
  float h = float(p.height), fy = float(y);
  Rgb* row = rows.row.data();
  if (fy < s.kerb) {
    PaintSky(l, y, s.kerb, width, p.height, rows);
    // rows.a is read only for owned columns at or below their house's top, and no top is above
    // highestRoof.
    if (fy >= s.highestRoof)
      FractalRow(rows.a, width, 0, 1, fy, {0.12f * h, 0.55f, 21}, rows.column);
    for (int x = 0; x < width; ++x) {
      int owner = s.owner[size_t(x)];
      if (owner < 0 || fy < s.houses[size_t(owner)].top) continue;
      Rgb c = PaintFacade(s.houses[size_t(owner)], l, float(x), fy, h, rows.a[size_t(x)]);
      // The last 0.012 h above the kerb is darkened to 0.6, where a facade meets the pavement.
      row[x] = fy > s.kerb - 0.012f * h ? Times(c, 0.6f) : c;
    }
    return;
  }
  // The +2 keeps the kerb row's depth above zero for the divisions that follow.
  float depth = (fy - s.kerb + 2) / h, dx = 0.12f / depth, v = 0.09f * h / depth;
  float x0 = -0.5f * float(width) * dx, dv = 0.09f / (depth * depth);
  FractalRow(rows.a, width, x0, dx, v, {0.05f * h, 0.65f, 22, 2, dv}, rows.column);
  bool pavement = fy < s.kerb + 0.06f * h;
  // Cross joints fall every 0.05 h of ground distance v, and only on the pavement band.
  bool joint = pavement && std::fmod(v, 0.05f * h) < 0.06f * h * dx * 0.02f + 1;
  // The dash is drawn on the first half of each 0.3 h of ground distance.
  bool dash = std::fmod(v, 0.3f * h) < 0.15f * h;
  // The line's centre drifts 0.4 pixels right for each row below the kerb. Its half width grows
  // with depth, toward the viewer.
  float line = 0.5f * float(width) + 0.4f * (fy - s.kerb), lineHalf = 0.006f * h * (1 + 8 * depth);
  for (int x = 0; x < width; ++x) {
    float t = rows.a[size_t(x)], wx = x0 + dx * float(x);
    Rgb c;
    if (pavement) {
      // Lengthwise seams fall every 0.06 h across the ground and are 1.2 dx wide, about 1.2 pixels
      // on screen.
      bool seam = joint || std::fmod(std::fabs(wx), 0.06f * h) < 1.2f * dx;
      c = Times({176, 170, 160}, (0.84f + 0.14f * t) * (seam ? 0.62f : 1.f));
    } else if (dash && std::fabs(float(x) - line) < lineHalf) {
      c = Times({224, 222, 212}, 0.9f + 0.08f * t);
    } else {
      c = Times({82, 82, 88}, 0.78f + 0.3f * t);
    }
    row[x] = c;
  }
}

// ---- A close-up: flowers on stems, sharp, against a meadow far out of focus with soft
// discs of light.

struct Flower {
  float x, y, radius, turn, bend, stem;
  int petals;
  Rgb petal, centre;
};

struct Disc {
  float x, y, radius;
  Rgb colour;
};

struct CloseUp {
  Rgb near, far;
  std::vector<Flower> flowers;
  std::vector<Disc> discs;
};

CloseUp PlanCloseUp(Random& rng, int width, int height) {
  static const Rgb petals[] = {{236, 226, 220}, {220, 60, 70},  {250, 200, 40},
                               {150, 90, 200},  {240, 130, 40}, {245, 160, 190}};
  CloseUp s;
  float h = float(height), w = float(width);
  s.near = Mix({40, 76, 30}, {70, 96, 40}, rng.Unit());
  s.far = Mix({130, 160, 80}, {170, 180, 120}, rng.Unit());
  // Scenes get 8 to 23 discs of light, 1 to 3 flowers, and 5 to 14 petals on each flower.
  for (int i = 0, n = 8 + int(rng.Next() % 16); i < n; ++i)
    s.discs.push_back({rng.Unit() * w, rng.Unit() * h, rng.Between(0.02f, 0.07f) * h,
                       Mix({240, 240, 200}, {200, 230, 160}, rng.Unit())});
  for (int i = 0, n = 1 + int(rng.Next() % 3); i < n; ++i) {
    Flower f;
    f.x = rng.Between(0.2f, 0.8f) * w;
    f.y = rng.Between(0.2f, 0.6f) * h;
    f.radius = rng.Between(0.1f, 0.24f) * h;
    f.turn = rng.Between(0, 3.14f);
    f.bend = rng.Between(-0.3f, 0.3f);
    f.stem = std::max(2.f, 0.012f * h);
    f.petals = 5 + int(rng.Next() % 10);
    f.petal = petals[rng.Next() % 6];
    f.centre = Mix({230, 180, 30}, {110, 70, 30}, rng.Unit());
    s.flowers.push_back(f);
  }
  return s;
}

void PaintFlower(const Flower& f, float fy, int width, Rows& rows) {
  float dy = fy - f.y;
  if (std::fabs(dy) >= f.radius) return;
  // The half width of the flower's circle in this row bounds the columns visited.
  float half = std::sqrt(f.radius * f.radius - dy * dy);
  int from = std::max(0, int(f.x - half)), to = std::min(width, int(f.x + half) + 1);
  for (int x = from; x < to; ++x) {
    float dx = float(x) - f.x, r = std::sqrt(dx * dx + dy * dy), angle = std::atan2(dy, dx);
    // |cos(k θ)| has period π / k, so k = petals / 2 gives `petals` lobes around the circle. The
    // petal edge swings between 0.5 and 1 radius.
    float edge =
        f.radius *
        (0.5f + 0.5f * std::sqrt(std::fabs(std::cos(0.5f * float(f.petals) * angle + f.turn))));
    // A one-pixel ramp across the petal edge smooths its outline.
    float cover = Clamp01(edge - r + 0.5f);
    if (cover <= 0) continue;
    float tex = rows.b[size_t(x)], heart = 0.22f * f.radius;
    Rgb c;
    if (r < heart) {
      c = Times(f.centre, Clamp01(0.5f + 0.5f * tex) * (1 - 0.3f * r / heart) + 0.2f);
    } else {
      // max(1, …) keeps the divisor positive where the edge comes close to the heart.
      float out = (r - heart) / std::max(1.f, edge - heart);
      float vein = 0.92f + 0.08f * std::cos(angle * float(f.petals) * 7);
      c = Times(Mix(Times(f.petal, 0.66f), f.petal, std::sqrt(out)), vein * (0.93f + 0.07f * tex));
    }
    Rgb& at = rows.row[size_t(x)];
    at = Mix(at, c, cover);
  }
}

void PaintCloseUpRow(const CloseUp& s, int y, const Picture& p, Rows& rows) {
  int width = p.width;
  float h = float(p.height), fy = float(y);
  Rgb* row = rows.row.data();
  // Out of focus: only the broad octaves.
  FractalRow(rows.a, width, 0, 1, fy, {0.5f * h, 0.5f, 31, 0.06f * h}, rows.column);
  float down = fy / h;
  for (int x = 0; x < width; ++x)
    row[x] = Times(Mix(s.far, s.near, SmoothStep(-0.5f, 0.5f, rows.a[size_t(x)] + down - 0.5f)),
                   1.05f - 0.2f * down);
  for (const Disc& d : s.discs) {
    float dy = fy - d.y;
    if (std::fabs(dy) >= d.radius) continue;
    float half = std::sqrt(d.radius * d.radius - dy * dy);
    for (int x = std::max(0, int(d.x - half)); x < std::min(width, int(d.x + half) + 1); ++x) {
      float dx = float(x) - d.x, r = std::sqrt(dx * dx + dy * dy) / d.radius;
      // The reversed ramp gives full weight for r <= 0.8 and fades to nothing at the disc's rim. A
      // disc is at most 32% opaque.
      row[x] = Mix(row[x], d.colour, 0.32f * SmoothStep(1.f, 0.8f, r));
    }
  }
  bool inFlower = false;
  for (const Flower& f : s.flowers) {
    // `inFlower` records whether any flower's circle crosses this row; only then are the petal
    // noise and PaintFlower computed.
    inFlower = inFlower || std::fabs(fy - f.y) < f.radius;
    // Stems start at a flower's centre and run down. They are drawn before the petals, which then
    // cover their tops.
    if (fy <= f.y) continue;
    // The stem bends quadratically with the distance below the flower, scaled by `bend`.
    float run = (fy - f.y) / h, centre = f.x + f.bend * run * run * h;
    for (int x = std::max(0, int(centre - f.stem)); x < std::min(width, int(centre + f.stem) + 2);
         ++x) {
      // Multiplying by `stem` narrows the edge fade to about one pixel.
      float u = (float(x) - centre) / f.stem, cover = Clamp01((1 - std::fabs(u)) * f.stem);
      Rgb green = Times({68, 118, 44}, 0.5f + 0.5f * std::sqrt(Clamp01(1 - u * u)));
      row[x] = Mix(row[x], green, cover);
    }
  }
  if (!inFlower) return;
  FractalRow(rows.b, width, 0, 1, fy, {0.02f * h, 0.6f, 32}, rows.column);
  for (const Flower& f : s.flowers) PaintFlower(f, fy, width, rows);
}

}  // namespace

Picture RenderScene(int width, int height, uint32_t seed) {
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = 3;
  p.pixels.resize(size_t(width) * height * 3);
  Random rng(seed);
  Light light = ChooseLight(rng, width, height);
  Rows rows;
  rows.row.resize(size_t(width));
  // The seed modulo 3 picks the scene: 0 the lake, 1 the street, 2 the close-up.
  int kind = int(seed % 3);
  Lake lake;
  Street street;
  CloseUp closeUp;
  // Only the chosen scene is planned; the other two stay default and unused. Planning draws from
  // rng after ChooseLight, so this order fixes what each seed renders.
  if (kind == 0) lake = PlanLake(rng, width, height, rows);
  if (kind == 1) street = PlanStreet(rng, width, height);
  if (kind == 2) closeUp = PlanCloseUp(rng, width, height);
  // Rows go top to bottom: the lake's reflection reads rows above that FinishRow has already
  // turned into bytes.
  for (int y = 0; y < height; ++y) {
    if (kind == 0) PaintLakeRow(lake, light, y, p, rows);
    if (kind == 1) PaintStreetRow(street, light, y, p, rows);
    if (kind == 2) PaintCloseUpRow(closeUp, y, p, rows);
    // FinishRow must follow each row's painter, because it reads rows.row to write that row's
    // bytes.
    FinishRow(light, y, p, seed, rows);
  }
  return p;
}
