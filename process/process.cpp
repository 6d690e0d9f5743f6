// process/process.cpp - the Process command.
//
// Every write goes through WritePictureJpeg, which replaces a file only once its new JPEG
// is complete, and every rename refuses to replace a file; so a failure or a kill at any
// moment leaves each picture either as it was or wholly rewritten. A picture's original goes
// to the Trash before it is replaced or converted (process/originals.h). Names come from the
// album's entries, which a hand-written page can fill with anything: a name that is not a
// bare file name is never turned into a path.
#include "process/process.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <vector>

#include "imaging/picture.h"
#include "process/originals.h"
#include "process/sourcenote.h"
#include "process/workers.h"
#include "system/files.h"
#include "system/text.h"
#include "system/trash.h"
#include "workspace/previews.h"
#include "workspace/scan.h"

namespace {

// Truncated toward zero; a product beyond int is a size no scaler accepts anyway.
int TruncateSide(double side) { return side >= double(INT_MAX) ? INT_MAX : int(side); }

// One run: its settings, the album's entries as they stand between the passes, and what each
// step did.
struct Run {
  const ProcessSettings& settings;
  const ProcessProgress& progress;
  ProcessReport report;
};

// Each file the entries name, once, in list order: a page may list one picture twice, and a
// pass that did it twice at once on two workers would give what one worker does not.
std::vector<std::string> ListedFiles(const std::vector<PictureEntry>& entries) {
  std::vector<std::string> files;
  std::set<std::string> seen;
  for (const PictureEntry& entry : entries)
    if (seen.insert(entry.fileName).second) files.push_back(entry.fileName);
  return files;
}

std::string PictureFaultText(PictureFault fault) {
  switch (fault) {
    case PictureFault::None:
      return "";
    case PictureFault::NotFound:
      return "no such file";
    case PictureFault::NotAPicture:
      return "not a picture";
    case PictureFault::TooLarge:
      return "too large";
    case PictureFault::Damaged:
      return "damaged";
    case PictureFault::OutOfMemory:
      return "out of memory";
    case PictureFault::NotWritten:
      return "not written";
  }
  return "not a picture";
}

std::string FileFaultText(FileFault fault) {
  switch (fault) {
    case FileFault::None:
      return "";
    case FileFault::NotFound:
      return "no such file";
    case FileFault::NameTaken:
      return "the new name is taken";
    case FileFault::ReadOnly:
      return "read-only";
    case FileFault::NotWritten:
      return "not written";
  }
  return "not written";
}

std::string RewriteFaultText(RewriteFault fault) {
  switch (fault) {
    case RewriteFault::None:
      return "";
    case RewriteFault::ReadOnly:
      return "read-only";
    case RewriteFault::NotTrashed:
      return "no Trash could keep the original";
    case RewriteFault::NotWritten:
      return "not written";
    case RewriteFault::NotRemoved:
      return "the original could not be taken away";
  }
  return "not written";
}

// The preview of a finished picture, at the size the window shows it; none when it wants none.
PictureRef PreviewOf(const ProcessSettings& s, const PictureRef& picture) {
  if (!picture || s.previewWidth < 1 || s.previewHeight < 1) return nullptr;
  return ScaledForScreen(picture, s.previewWidth, s.previewHeight);
}

// Runs work(i) for the pass's pictures on the workers; progress hears of each as it is done,
// in list order.
void RunPass(const Run& run, ProcessPass pass, int count, const PictureWork& work) {
  RunInOrder(count, work, [&run, pass, count](int index, const PictureRef& preview) {
    if (run.progress) run.progress(pass, index + 1, count, preview);
  });
}

// The rebuilt list is the folder's, in the folder's order; each picture the album held keeps
// its caption under its new name.
std::vector<PictureEntry> ListWithCaptions(const std::string& folder,
                                           const std::map<std::string, std::string>& captions) {
  std::vector<PictureEntry> entries = EntriesOfNames(ListPictureNames(folder));
  for (PictureEntry& entry : entries) {
    auto caption = captions.find(entry.fileName);
    if (caption != captions.end()) entry.caption = caption->second;
  }
  return entries;
}

// A Live Photo's movie takes the new name of its picture, so that the pair stays a pair; a
// movie whose new name is taken keeps its old one.
void RenameLivePhotoMovies(const std::string& folder, const std::vector<std::string>& movies,
                           const std::string& newName) {
  for (const std::string& movie : movies) {
    std::string moved = LivePhotoMovieName(movie, newName);
    if (IsBareFileName(movie) && IsBareFileName(moved))
      (void)RenameNoReplace(folder + movie, folder + moved);
  }
}

// Each Live Photo's movie by its picture's name. The scan lists a movie too long to be a Live
// Photo's motion as an entry of its own, so only the paired movies that are not entries are
// opened to read their running time; a long video the album leaves out stays as it is.
std::map<std::string, std::vector<std::string>> UnlistedMovies(
    const std::string& folder, const std::vector<PictureEntry>& entries) {
  std::vector<std::string> present;
  ListFolder(folder, "*", present);
  std::set<std::string> listed;
  for (const PictureEntry& entry : entries) listed.insert(entry.fileName);
  std::map<std::string, std::vector<std::string>> movies;
  for (const auto& [picture, paired] : PairMoviesWithPictures(present))
    for (const std::string& movie : paired)
      if (!listed.count(movie) && IsLivePhotoMovie(folder + movie))
        movies[picture].push_back(movie);
  return movies;
}

void RenamePictures(Run& run) {
  const std::string& folder = run.settings.albumFolder;
  const std::vector<PictureEntry> entries = run.report.entries;
  const std::map<std::string, std::vector<std::string>> movies = UnlistedMovies(folder, entries);
  // Each caption by the name its picture has now; a picture listed twice keeps its first.
  std::map<std::string, std::string> captions;
  for (const PictureEntry& entry : entries) captions.emplace(entry.fileName, entry.caption);
  // The counter moves on for every entry, renamed or not.
  for (size_t index = 0; index < entries.size(); ++index) {
    const std::string& name = entries[index].fileName;
    StepReport step{ProcessStep::Rename, name,
                    NumberedName(run.settings.renamePrefix, int(index) + 1, name), ""};
    FileFault fault = FileFault::NotFound;
    if (IsBareFileName(name) && IsBareFileName(step.newName))
      fault = RenameNoReplace(folder + name, folder + step.newName);
    step.fault = FileFaultText(fault);
    run.report.steps.push_back(step);
    if (fault != FileFault::None) continue;
    // A thumbnail follows only its own picture: moved alone it would show another one's. A
    // picture without one yet has none to move; the thumbnail pass makes it.
    (void)RenameNoReplace(folder + ThumbnailName(name), folder + ThumbnailName(step.newName));
    auto motion = movies.find(name);
    if (motion != movies.end()) RenameLivePhotoMovies(folder, motion->second, step.newName);
    auto caption = captions.find(name);
    if (caption == captions.end()) continue;
    captions[step.newName] = caption->second;
    captions.erase(caption);
  }
  run.report.entries = ListWithCaptions(folder, captions);
}

// A run killed while it wrote a picture leaves the temporary it wrote into, and a kill while
// an original went into the Trash may leave an entry there unfinished; the next run clears them
// away before it starts. A temporary may stand for a listed picture, its thumbnail, or the name
// a conversion chose, which is chosen again here as the reduce pass chooses it.
void RemoveTemporariesOfEarlierRuns(const Run& run) {
  const std::string& folder = run.settings.albumFolder;
  std::vector<std::string> present, names;
  ListFolder(folder, "*", present);
  std::set<std::string> taken;
  for (const std::string& name : present) taken.insert(UpperCase(name));
  for (const std::string& name : ListedFiles(run.report.entries)) {
    names.push_back(name);
    names.push_back(ThumbnailName(name));
    if (KeepsItsName(name)) continue;
    names.push_back(ConvertedName(name, taken));
    taken.insert(UpperCase(names.back()));
  }
  RemoveStaleTemporaries(folder, names);
  RemoveTrashLeftovers(folder);
}

// A picture the reduce pass rewrites: at the reduce target, or at its own size when only its
// format changes; under a new name when its own does not fit JPEG data.
struct Rewrite {
  std::string name;
  std::string newName;  // empty: written over its own file
};

// Every picture of the list once: all of them for a reduce target, else those in a format web
// browsers cannot show. The new names are chosen here, in list order, so that two pictures of
// one base name (a HEIC and a TIFF) never both want the same one.
std::vector<Rewrite> PlanRewrites(const Run& run) {
  const ProcessSettings& s = run.settings;
  std::vector<std::string> present;
  ListFolder(s.albumFolder, "*", present);
  std::set<std::string> taken;
  for (const std::string& name : present) taken.insert(UpperCase(name));
  std::vector<Rewrite> rewrites;
  for (const std::string& name : ListedFiles(run.report.entries)) {
    if (!IsBareFileName(name)) continue;
    // A video or an animation is more than its one picture: never rewritten. Without a reduce
    // target only what browsers cannot show is rewritten, and browsers show all of those.
    const std::string path = s.albumFolder + name;
    if (s.reduceTarget == 0 ? BrowsersShowFile(path) : IsMovingPicture(path)) continue;
    Rewrite r{name, ""};
    if (!KeepsItsName(name)) {
      r.newName = ConvertedName(name, taken);
      taken.insert(UpperCase(r.newName));
    }
    rewrites.push_back(r);
  }
  return rewrites;
}

// A picture at its own size, or at the most a JPEG can hold.
PictureRead PictureAtFullSize(const std::string& folder, const std::string& name) {
  PictureRead read = ReadPicture(folder + name);
  if (!read.picture) return read;
  const PictureRef& picture = read.picture;
  int longest = std::max(picture->width, picture->height);
  if (longest <= MaxJpegSide) return read;
  double ratio = double(MaxJpegSide) / longest;
  int width = std::max(1, int(picture->width * ratio));
  int height = std::max(1, int(picture->height * ratio));
  PictureRef scaled = ScaledPicture(picture, width, height);
  if (scaled->width != width || scaled->height != height) return {nullptr, PictureFault::TooLarge};
  return {scaled, read.fault};
}

// A picture's preview read from a file: its thumbnail, or the picture itself.
PictureRef PreviewOfFile(const ProcessSettings& s, const std::string& path) {
  if (s.previewWidth < 1 || s.previewHeight < 1) return nullptr;
  return ReadPicture(path, PreviewSize(s.previewWidth, s.previewHeight)).picture;
}

// What a picture left as it is shows: its thumbnail when it has one, which is cheap to read.
PictureRef PreviewOfKept(const ProcessSettings& s, const std::string& name) {
  PictureRef preview = PreviewOfFile(s, s.albumFolder + ThumbnailName(name));
  return preview ? preview : PreviewOfFile(s, s.albumFolder + name);
}

// The reduce target is a most, never a least: a picture at or below it keeps its size.
PictureRead ReducedPicture(const ProcessSettings& s, const std::string& name,
                           const JpegLayout& layout) {
  if (layout.jpeg && layout.height > s.reduceTarget)
    return PictureAtHeight(s.albumFolder, name, s.reduceTarget);
  PictureRead read = PictureAtFullSize(s.albumFolder, name);
  if (!read.picture || read.picture->height <= s.reduceTarget) return read;
  return ScaleToHeight(read, s.reduceTarget);
}

// Runs on a worker thread, on nothing but its arguments and its own step. A picture decoded
// from damaged data replaces nothing. A JPEG already upright and no higher than the reduce
// target is left exactly as it is: a run again finds every picture it reduced so.
PictureRef RewritePicture(const ProcessSettings& s, const Rewrite& r, StepReport& step) {
  std::string path = s.albumFolder + r.name;
  JpegLayout layout = s.reduceTarget ? ReadJpegLayout(path) : JpegLayout();
  if (layout.jpeg && layout.upright && layout.height <= s.reduceTarget && r.newName.empty()) {
    step.kept = true;
    return PreviewOfKept(s, r.name);
  }
  // Known before any decoding: a read-only picture is left as it is, whatever its format.
  if (IsReadOnlyFile(path)) {
    step.fault = RewriteFaultText(RewriteFault::ReadOnly);
    return PreviewOfKept(s, r.name);
  }
  PictureRead read =
      s.reduceTarget ? ReducedPicture(s, r.name, layout) : PictureAtFullSize(s.albumFolder, r.name);
  if (!read.picture) {
    step.fault = PictureFaultText(read.fault);
    return nullptr;
  }
  if (read.picture->damaged)
    step.fault = "damaged: the original is kept";
  else if (r.newName.empty())
    step.fault = RewriteFaultText(ReplacePicture(read.picture, path));
  else
    step.fault = RewriteFaultText(ConvertPicture(read.picture, path, s.albumFolder + r.newName));
  return PreviewOf(s, read.picture);
}

// Entries of converted pictures carry their new names, their captions kept: one pass over
// the album, however many were converted.
void FollowConvertedPictures(Run& run, size_t firstStep) {
  std::map<std::string, std::string> newNames;
  for (size_t i = firstStep; i < run.report.steps.size(); ++i) {
    const StepReport& step = run.report.steps[i];
    if (step.step == ProcessStep::Convert && step.fault.empty()) newNames[step.name] = step.newName;
  }
  if (newNames.empty()) return;
  for (PictureEntry& entry : run.report.entries) {
    auto converted = newNames.find(entry.fileName);
    if (converted != newNames.end()) entry.fileName = converted->second;
  }
}

void ReduceAndConvertPictures(Run& run) {
  const std::vector<Rewrite> rewrites = PlanRewrites(run);
  if (rewrites.empty()) return;
  const size_t first = run.report.steps.size();
  for (const Rewrite& r : rewrites)
    run.report.steps.push_back(
        {r.newName.empty() ? ProcessStep::Reduce : ProcessStep::Convert, r.name, r.newName, ""});
  StepReport* steps = run.report.steps.data() + first;
  const ProcessSettings& s = run.settings;
  ProcessPass pass = s.reduceTarget > 0 ? ProcessPass::Reduce : ProcessPass::Convert;
  RunPass(run, pass, int(rewrites.size()), [&s, &rewrites, steps](int index) {
    return RewritePicture(s, rewrites[size_t(index)], steps[index]);
  });
  FollowConvertedPictures(run, first);
}

// The thumbnail of one picture; what the preview shows of it, or null when it could not be
// made. Runs on a worker thread, on nothing but its arguments. A damaged picture gets its
// thumbnail too: only its own file is never replaced (the reduce pass sees to that). A
// thumbnail that holds its picture's note as it is now is current and left alone.
PictureRef WriteThumbnail(const ProcessSettings& s, StepReport& step) {
  if (!IsBareFileName(step.name)) {
    step.fault = PictureFaultText(PictureFault::NotFound);
    return nullptr;
  }
  const std::string thumbnail = s.albumFolder + ThumbnailName(step.name);
  const std::string note = SourceNote(s.albumFolder + step.name);
  if (!note.empty() && ReadJpegNote(thumbnail) == note) {
    step.kept = true;
    return PreviewOfFile(s, thumbnail);
  }
  PictureRead read = PictureAtHeight(s.albumFolder, step.name, ThumbnailHeight);
  if (!read.picture) {
    step.fault = PictureFaultText(read.fault);
    return nullptr;
  }
  PictureFault written =
      WritePictureJpeg(read.picture, thumbnail, ProcessJpegQuality, ExistingFile::Replace, note);
  step.fault = PictureFaultText(written);
  return PreviewOf(s, read.picture);
}

// The workers get the names and the settings; they touch neither the window nor the entries.
void WriteThumbnails(Run& run) {
  const std::vector<std::string> names = ListedFiles(run.report.entries);
  const size_t first = run.report.steps.size();
  for (const std::string& name : names)
    run.report.steps.push_back({ProcessStep::Thumbnail, name, "", ""});
  StepReport* steps = run.report.steps.data() + first;
  const ProcessSettings& s = run.settings;
  RunPass(run, ProcessPass::Thumbnails, int(names.size()),
          [&s, steps](int index) { return WriteThumbnail(s, steps[index]); });
}

}  // namespace

PictureSize ScaledSize(int width, int height, int target) {
  if (width < 1 || height < 1) return PictureSize();
  // Held in single precision on purpose: this is what makes a height come out one short.
  float ratio = float(double(target) / double(height));
  return {TruncateSide(double(ratio) * width), TruncateSide(double(ratio) * height)};
}

std::string RenameNumber(int counter) {
  std::string number = std::to_string(counter);
  if (number.size() < 3) return std::string(3 - number.size(), '0') + number;
  return number.substr(0, 3);
}

std::string NumberedName(const std::string& prefix, int counter, const std::string& name) {
  // A picture's extension goes along whole (".jpeg", ".heic"), so that the new name is listed.
  std::string extension = PictureExtension(name);
  if (extension.empty()) extension = LastCharacters(name, 3);
  return prefix + RenameNumber(counter) + "." + extension;
}

PictureRead ScaleToHeight(const PictureRead& read, int target) {
  if (!read.picture) return read;
  // Sizes come from the picture as stored, however small it was decoded.
  PictureSize size = ScaledSize(read.picture->fullWidth, read.picture->fullHeight, target);
  // A picture of one row would become a strip no JPEG can hold: refused before any work.
  if (size.width > MaxJpegSide || size.height > MaxJpegSide)
    return {nullptr, PictureFault::TooLarge};
  PictureRef scaled = ScaledPicture(read.picture, size.width, size.height);
  // The scaler leaves a picture alone when the size is out of its reach (a side of 0).
  if (scaled->width != size.width || scaled->height != size.height)
    return {nullptr, PictureFault::TooLarge};
  return {scaled, read.fault};
}

PictureRead PictureAtHeight(const std::string& folder, const std::string& name, int target) {
  if (!IsBareFileName(name)) return {nullptr, PictureFault::NotFound};
  return ScaleToHeight(ReadPicture(folder + name, CoverHeight(target)), target);
}

std::string DescribeStep(const StepReport& step) {
  static const char* const verbs[] = {"renamed", "reduced", "converted", "thumbnailed"};
  if (step.kept) return step.name + ": left as it is";
  std::string line = step.name + ": " + verbs[int(step.step)];
  if (!step.newName.empty()) line += " to " + step.newName;
  if (!step.fault.empty()) line = step.name + ": not " + verbs[int(step.step)] + ": " + step.fault;
  return line;
}

std::string PassName(ProcessPass pass) {
  switch (pass) {
    case ProcessPass::Reduce:
      return "reduce";
    case ProcessPass::Convert:
      return "convert";
    case ProcessPass::Thumbnails:
      return "thumbnails";
  }
  return "";
}

std::string DescribeLeftPictures(const ProcessReport& report) {
  constexpr size_t NamesShown = 3;
  // Each reason once, in the order the list first meets it, with the pictures it left.
  std::vector<std::pair<std::string, std::vector<std::string>>> reasons;
  size_t left = 0;
  for (const StepReport& step : report.steps) {
    bool rewrite = step.step == ProcessStep::Reduce || step.step == ProcessStep::Convert;
    // A name the album lists but the folder lacks is no picture left behind.
    if (!rewrite || step.fault.empty() || step.fault == PictureFaultText(PictureFault::NotFound))
      continue;
    std::string reason = step.fault.substr(0, step.fault.find(':'));
    auto same = std::find_if(reasons.begin(), reasons.end(),
                             [&reason](const auto& r) { return r.first == reason; });
    if (same == reasons.end()) same = reasons.insert(reasons.end(), {reason, {}});
    same->second.push_back(step.name);
    ++left;
  }
  if (left == 0) return "";
  std::string text = left == 1 ? "Process left 1 picture as it was:"
                               : "Process left " + std::to_string(left) + " pictures as they were:";
  for (const auto& [reason, names] : reasons) {
    text += "\n\n" + std::to_string(names.size()) + " " + reason + ": ";
    for (size_t i = 0; i < names.size() && i < NamesShown; ++i) text += (i ? ", " : "") + names[i];
    if (names.size() > NamesShown)
      text += " and " + std::to_string(names.size() - NamesShown) + " more";
  }
  return text;
}

ProcessReport ProcessAlbum(const ProcessSettings& settings,
                           const std::vector<PictureEntry>& entries,
                           const ProcessProgress& progress) {
  // The previews read ahead for the window wait for the run, and the run for the one being read.
  ReadAheadPause previews;
  Run run{settings, progress, {{}, entries}};
  // Thousands of renames and conversions into one folder: it is listed once, not once each.
  FolderNamesScope names(settings.albumFolder);
  RemoveTemporariesOfEarlierRuns(run);
  if (settings.rename) RenamePictures(run);
  ReduceAndConvertPictures(run);
  if (settings.thumbnails) WriteThumbnails(run);
  return std::move(run.report);
}
