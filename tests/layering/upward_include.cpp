// A source of the fileservices layer that includes a header of the app layer
// above it: with that layer's include root, the header is not found.
#include "fileservices/file_ops.h"
#include "platform/fileapi.h"

#include "app/entry.h"

int UsesItsOwnLayerAndTheOneBelow() { return plat::ERROR_FILE_NOT_FOUND; }
