// A source of the fileservices layer, with its own layer's and the layer
// below's headers: it compiles with that layer's include root.
#include "fileservices/file_ops.h"
#include "platform/fileapi.h"

int UsesItsOwnLayerAndTheOneBelow() { return plat::ERROR_FILE_NOT_FOUND; }
