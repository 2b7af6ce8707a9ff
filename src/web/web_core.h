// The web page's session: one load at a time, with every command the page offers, each taking
// and giving bytes rather than paths. The files live in the module's own memory file system
// under the names the user's files have, so that the core reads and writes them, and names them
// in its messages, exactly as the desktop programs do.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/command_outcome.h"
#include "app/session.h"
#include "common/job_control.h"
#include "common/message.h"
#include "common/result.h"
#include "pictures/fit_picture.h"
#include "pictures/rgba_image.h"
#include "web/face_zip.h"
#include "ui/unwritten_faces.h"
#include "web/web_front_end.h"

namespace visograft {

// How a command ended, what it told the user, and the status line after it.
struct CommandReport {
  CommandOutcome outcome = CommandOutcome::Done;
  std::vector<Message> messages;
  std::string status;
};

// A file for the user to keep: the name to offer and its bytes (none when the command refused).
struct FileReport {
  CommandReport report;
  std::string name;
  std::vector<uint8_t> bytes;
};

struct FaceInfo {
  int number = 0;
  int width = 0;
  int height = 0;
  int colours = 0;
  bool changed = false;
  bool revertible = false;
};

// What came of a picture given for a face: put in exactly, or, where it does not fit as it is,
// why not (report's messages) and whether it can be fitted (fitRefusal empty).
struct PictureReport {
  CommandReport report;
  bool exact = false;
  bool fittable = false;
  std::string fitRefusal;  // why the picture cannot be fitted either, as the core says it
};

class WebCore {
 public:
  WebCore();
  WebCore(const WebCore&) = delete;
  WebCore& operator=(const WebCore&) = delete;

  // Loads two small sample states and draws their thumbnails, on a session of their own, while
  // the user chooses a file. A WebAssembly function runs as first compiled until it returns, and
  // the browser compiles it for speed only once it has run a while: without this, the scan of the
  // user's first state, one long call, would run as first compiled.
  static void WarmUp();

  // Where the bytes of the save state named fileName (its name only) go before Load: the page
  // puts them there itself, without a copy through the module's memory.
  std::string StatePath(const std::string& fileName);
  // Loads the save state of any kind put at StatePath(fileName), then removes the file. gameAnswer
  // answers, by index, the question a state without a ROM header may raise; the question itself
  // is GameQuestion() after the load. recordMade hears of each face as soon as the scan has made
  // it, for a page that shows faces while the scan goes on.
  CommandReport Load(const std::string& fileName, std::optional<size_t> gameAnswer, JobControl* job = nullptr,
                     std::function<void(int face)> recordMade = nullptr);
  // The same from bytes in hand.
  CommandReport Load(const std::string& fileName, std::span<const uint8_t> bytes, std::optional<size_t> gameAnswer,
                     JobControl* job = nullptr, std::function<void(int face)> recordMade = nullptr);
  const std::vector<std::string>& GameQuestion() const { return frontEnd_.gameQuestion(); }
  int Count() const { return session_.TextureCount; }
  // The loaded file's name, which a written state takes too.
  const std::string& LoadedName() const { return session_.LoadedStatePath; }

  std::optional<FaceInfo> Info(int face) const;
  // The thumbnails of faces first to first + count - 1 as one bitmap, columns to a row
  // (web_pictures.h); a face that cannot be decoded stays a black cell.
  std::vector<uint8_t> Thumbnails(int first, int count, int columns) const;
  // The face at its own size, as its bitmap shows it.
  Result<RgbaImage> FacePicture(int face) const;
  // The face as a file named as the command-line extract names it.
  FileReport SaveFace(int face, FacePictureFormat format);
  // Every face in one zip, named after the loaded file; job hears the faces done of all.
  FileReport ZipAllFaces(FacePictureFormat format, JobControl* job = nullptr);

  // Puts the picture in the face's place as the command-line replace does when it fits exactly;
  // else keeps it for FitPreview and ApplyFit, which fit it as replace --fit does.
  PictureReport GivePicture(int face, const std::string& fileName, std::vector<uint8_t> bytes);
  Result<RgbaImage> FitPreview(int face, FitOptions options) const;
  CommandReport ApplyFit(int face, FitOptions options);
  // Forgets the picture kept for fitting.
  void DropPicture();

  CommandReport Revert(int face);
  CommandReport RevertAll();
  // The new state, in the loaded kind, named as the loaded file.
  FileReport WriteNewState();
  // The replaced faces a new load would lose: those not written as they are now.
  int UnwrittenCount() const { return unwritten_.Count(session_); }

 private:
  CommandReport Report(CommandOutcome outcome);
  CommandReport Refusal(std::string text, std::optional<std::string> caption);

  Session session_;
  WebFrontEnd frontEnd_;
  UnwrittenFaces unwritten_;
  std::string pictureName_;            // in the picture folder, while one is kept
  std::optional<RgbaImage> picture_;   // decoded once for the previews
};

}  // namespace visograft
