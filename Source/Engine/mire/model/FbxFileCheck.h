#pragma once
// A look at the first bytes of a model or animation file before the importer reads all of it: a large
// file of something else, or a binary file whose first record claims more than the file holds, is
// refused at the cost of its header.
#include <string>

namespace Vela
{
    // False with a one-line reason when the file at aPath cannot be an FBX file.
    bool CheckFbxHeader(const std::string& aPath, std::string& aReason);
}
