// What became of a call, as its body tells it. The entry points turn an outcome into the
// host's result code, each by a table of its own.
#pragma once

namespace zeb {

enum class Outcome {
  Done,
  Cancelled,             // the host's callback answered 0
  NoMemory,              // memory ran out (told by the entry point, which catches it)
  UnknownHandle,         // a handle that no open returned, or one already closed
  NoMoreEntries,         // every entry has been handed out
  NothingHandedOut,      // an entry was to be processed before any was handed out
  OpenFailed,            // the container or a listed file would not open
  HeadUnreadable,        // the container's first bytes could not be read
  NotAContainer,         // they are not an icon or cursor header, nor an animated cursor's
  NotEditable,           // a container of a format that is only read
  ReadOnlyEntry,         // a delete list names an entry that is only read: the png folder's
  NoFramesLeft,          // a deletion would leave an animated cursor without frames or steps
  NothingInside,         // a program or library with no icons, cursors or animations
  CatalogueUnreadable,   // the directory or an image head lies outside the file
  AttributesUnreadable,  // the container's attributes, needed to hand them on
  CreateFailed,          // a file to write could not be made
  ImageMissing,          // image data that the directory promises runs past the end
  ReadFailed,            // the container would not give data it holds
  ImageDamaged,          // image data that no reader can get right
  WriteShort,            // a write fell short
  TooLarge,              // the result would pass the format's 32-bit offsets
  ReplaceFailed,         // the new container could not take the old one's place
  NoFiles,               // nothing listed could be packed
  TooManyImages,         // more images than a directory can count
  PackedFileUnreadable,  // a file to pack could not be read again when its data was copied
  SourceNotRemoved,      // a packed file could not be deleted after a move
};

}  // namespace zeb
