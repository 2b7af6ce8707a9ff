// The JavaScript face of the web core (web_core.h), for the page's worker and the tests: plain
// functions over one session, taking and giving Uint8Arrays, strings and plain objects.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "common/job_control.h"
#include "web/web_core.h"

using emscripten::val;

namespace visograft {

namespace {

// One WebCore for the whole module, made on first use. Every bound function works on it, so the
// page has a single session at a time.
WebCore& Core() {
  static WebCore core;
  return core;
}

const char* OutcomeName(CommandOutcome outcome) {
  switch (outcome) {
    case CommandOutcome::Done: return "done";
    case CommandOutcome::Cancelled: return "cancelled";
    case CommandOutcome::Refused: return "refused";
  }
  // Reached only for a value outside the three named cases.
  return "refused";
}

val Bytes(const std::vector<uint8_t>& bytes) {
  // A copy the page owns: the module's memory moves when it grows.
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

// The page shows lines as a terminal does: "\n" alone.
std::string PlainLines(const std::string& text) {
  // Drops a '\r' only when a '\n' follows it. For example, "a\r\nb" becomes "a\nb", while a lone
  // "\r" is kept.
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return lines;
}

val ReportObject(const CommandReport& report) {
  val object = val::object();
  object.set("outcome", OutcomeName(report.outcome));
  object.set("status", report.status);
  val messages = val::array();
  for (const Message& message : report.messages) {
    val shown = val::object();
    // A message without its own caption takes kApplicationName.
    shown.set("caption", message.caption.value_or(kApplicationName));
    shown.set("text", PlainLines(message.text));
    messages.call<void>("push", shown);
  }
  object.set("messages", messages);
  return object;
}

val FileObject(const FileReport& file) {
  val object = ReportObject(file.report);
  object.set("name", file.name);
  // No bytes give null rather than an empty array, so the page can test for the file with a plain
  // null check.
  object.set("bytes", file.bytes.empty() ? val::null() : Bytes(file.bytes));
  return object;
}

val ImageObject(const Result<RgbaImage>& image) {
  val object = val::object();
  // A failed image gives an object with only an "error" key, and no width, height or pixels.
  if (!image) {
    object.set("error", image.message());
    return object;
  }
  object.set("width", image->width);
  object.set("height", image->height);
  object.set("rgba", Bytes(image->rgba));
  return object;
}

// Treats JavaScript null and undefined alike as "not given", so the page may pass either or leave
// the argument out.
bool Given(const val& value) { return !value.isNull() && !value.isUndefined(); }

// A JobControl that passes the job's progress to a JavaScript function, if one is given.
struct JsJob {
  explicit JsJob(val callback) : callback_(std::move(callback)) {
    // Without a callback, job.progress stays unset. The lambda holds this, so the JsJob is used
    // only within the call that makes it.
    if (!Given(callback_)) return;
    job.progress = [this](uint64_t done, uint64_t total) { callback_(double(done), double(total)); };
  }
  JobControl job;

 private:
  val callback_;
};

FacePictureFormat FormatNamed(const std::string& name) {
  // Any name other than "png", including a misspelt one, gives Bmp.
  return name == "png" ? FacePictureFormat::Png : FacePictureFormat::Bmp;
}

std::string StatePath(std::string name) { return Core().StatePath(name); }

// The save state named name, put at StatePath(name) (with the module's FS.writeFile) or, when
// bytes is a Uint8Array, those bytes. recordMade, when given, is called with each face's number
// as soon as the scan has made it.
val Load(std::string name, val bytes, int gameAnswer, val progress, val recordMade) {
  JsJob job(std::move(progress));
  // A negative gameAnswer means no answer: -1 gives nullopt, and 2 gives index 2.
  const std::optional<size_t> answer = gameAnswer < 0 ? std::nullopt : std::optional<size_t>(size_t(gameAnswer));
  std::function<void(int)> made;
  // recordMade is captured by reference. This holds because made is called only inside the
  // Core().Load call below, while recordMade is still alive.
  if (Given(recordMade)) made = [&recordMade](int face) { recordMade(face); };
  // With bytes, they are copied into a vector and written to StatePath first. Without them, the
  // file the page already put at StatePath(name) is loaded.
  const CommandReport report =
      Given(bytes)
          ? Core().Load(name, emscripten::convertJSArrayToNumberVector<uint8_t>(bytes), answer, &job.job, std::move(made))
          : Core().Load(name, answer, &job.job, std::move(made));
  val object = ReportObject(report);
  // Count, name and game question are read after the load, so they describe the state that is
  // loaded now. A page answering the question calls load again with the chosen index.
  object.set("count", Core().Count());
  object.set("name", Core().LoadedName());
  val question = val::array();
  for (const std::string& game : Core().GameQuestion()) question.call<void>("push", game);
  object.set("gameQuestion", question);
  return object;
}

val FaceInfoOf(int face) {
  const std::optional<FaceInfo> info = Core().Info(face);
  // Null for a face number outside the loaded faces.
  if (!info) return val::null();
  val object = val::object();
  object.set("number", info->number);
  object.set("width", info->width);
  object.set("height", info->height);
  object.set("colours", info->colours);
  object.set("changed", info->changed);
  object.set("revertible", info->revertible);
  return object;
}

// The sheet's bitmap as a fresh Uint8Array; faces beyond the count are clipped by the core.
val Thumbnails(int first, int count, int columns) { return Bytes(Core().Thumbnails(first, count, columns)); }

val FacePicture(int face) { return ImageObject(Core().FacePicture(face)); }

val SaveFace(int face, std::string format) { return FileObject(Core().SaveFace(face, FormatNamed(format))); }

val ZipAllFaces(std::string format, val progress) {
  JsJob job(std::move(progress));
  return FileObject(Core().ZipAllFaces(FormatNamed(format), &job.job));
}

val GivePicture(int face, std::string name, val bytes) {
  const PictureReport picture =
      Core().GivePicture(face, name, emscripten::convertJSArrayToNumberVector<uint8_t>(bytes));
  val object = ReportObject(picture.report);
  object.set("exact", picture.exact);
  object.set("fittable", picture.fittable);
  // Empty when the picture can be fitted or went in exactly.
  object.set("fitRefusal", picture.fitRefusal);
  return object;
}

val FitPreview(int face, bool keepAspect, bool dither) {
  return ImageObject(Core().FitPreview(face, FitOptions{keepAspect, dither}));
}

val ApplyFit(int face, bool keepAspect, bool dither) {
  return ReportObject(Core().ApplyFit(face, FitOptions{keepAspect, dither}));
}

void WarmUp() { WebCore::WarmUp(); }
void DropPicture() { Core().DropPicture(); }
val Revert(int face) { return ReportObject(Core().Revert(face)); }
val RevertAll() { return ReportObject(Core().RevertAll()); }
val WriteNewState() { return FileObject(Core().WriteNewState()); }
int UnwrittenCount() { return Core().UnwrittenCount(); }

}  // namespace

// The JavaScript names the page and the tests call, each bound to one of the wrappers above.
EMSCRIPTEN_BINDINGS(visograft_core) {
  emscripten::function("warmUp", &WarmUp);
  emscripten::function("statePath", &StatePath);
  emscripten::function("load", &Load);
  emscripten::function("faceInfo", &FaceInfoOf);
  emscripten::function("thumbnails", &Thumbnails);
  emscripten::function("facePicture", &FacePicture);
  emscripten::function("saveFace", &SaveFace);
  emscripten::function("zipAllFaces", &ZipAllFaces);
  emscripten::function("givePicture", &GivePicture);
  emscripten::function("fitPreview", &FitPreview);
  emscripten::function("applyFit", &ApplyFit);
  emscripten::function("dropPicture", &DropPicture);
  emscripten::function("revert", &Revert);
  emscripten::function("revertAll", &RevertAll);
  emscripten::function("writeNewState", &WriteNewState);
  emscripten::function("unwrittenCount", &UnwrittenCount);
}

}  // namespace visograft
