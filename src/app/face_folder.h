// A folder of face pictures, both ways: every face of a load saved into one, and a folder's
// pictures (the names extract writes, face-NNNN.bmp or face-NNNN.png) put back in place of the
// faces they show. With the folder's faces.tsv, a picture goes to the face whose picture as the
// load found it has the digest the manifest gives, so that a folder made from one save state
// applies to another of the same game where the same faces sit at other numbers; without it, to
// the face its name numbers.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "pictures/fit_picture.h"

namespace visograft {

class FrontEnd;
struct Session;

enum class FacePictureType { Bmp, Png };

// Every face of the session as folder/face-NNNN.bmp (or .png) and folder/faces.tsv naming them,
// each with the digest of the face as the load found it, written as extract writes a folder
// (extract_folder.h): the folder is made when missing, every file is written whole or not at
// all, and a file there is replaced only when an earlier run vouches for it. overwrite: the
// user chose to write over the face files there, whatever wrote them; those the save does not
// write then stay. Gives the sentences that say which files were kept and why.
Result<std::vector<std::string>> SaveAllFaces(const Session& session, const std::string& folder, FacePictureType type,
                                              bool overwrite = false);
// Whether the folder holds a face picture or a faces.tsv that SaveAllFaces would write over.
bool FolderHoldsFaces(const std::string& folder);

struct FolderPicture {
  std::string file;  // its name in the folder
  int face = 0;      // the face of the session it goes to
};
// A picture that goes nowhere, and why, in a sentence.
struct FolderNote {
  std::string file;
  int face = -1;  // the face it was to replace; -1 when it has none in the session
  std::string reason;
};

struct FolderMatch {
  std::string folder;
  bool byManifest = false;             // faces.tsv decided
  std::vector<FolderPicture> pictures;  // in face order, each face once
  std::vector<FolderNote> notInState;   // faces this load does not hold: listed, not refused
  std::vector<FolderNote> refused;      // names that cannot be told apart (face-0003.bmp and .png)
  int unchanged = 0;                    // pictures faces.tsv says are as they were written
};

// Which picture of folder goes to which face of the session. Refuses, with a sentence, a folder
// that cannot be read or a faces.tsv that is not one.
Result<FolderMatch> MatchFolder(const Session& session, const std::string& folder);

struct FolderReplacement {
  std::vector<FolderPicture> replaced;
  std::vector<FolderNote> refused;  // with the message Replace With Bitmap would have shown
};

// Puts each matched picture in place of its face, as Replace With Bitmap does (with fit, as
// Replace With Picture does, fitted with those options), showing each face changed through the
// front end and collecting refusals instead of showing them.
FolderReplacement ReplaceFromFolder(Session& session, FrontEnd& frontEnd, const FolderMatch& match, bool fit,
                                    FitOptions fitOptions = {});

// "face-0012.png (face 40): Wrong Size! ...": one line.
std::string DescribeNote(const FolderNote& note);

// What a folder did, for a box: the faces replaced, the pictures as they were saved, then those
// refused and those whose face the load does not hold, a line each (the first few of a long list).
std::string DescribeReplacement(const FolderMatch& match, const FolderReplacement& replacement);

}  // namespace visograft
