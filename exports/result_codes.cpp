#include "exports/result_codes.h"

#include <iterator>

#include "wcx/wcx_interface.h"

namespace zeb {

using namespace wcx;

int ResultTable::operator()(Outcome outcome) const {
  for (size_t i = 0; i < RowCount; ++i) {
    if (Rows[i].What == outcome) return Rows[i].Code;
  }
  return Shared != nullptr ? (*Shared)(outcome) : Otherwise;
}

namespace {

// Otherwise (a directory that lies, exhausted memory): E_BAD_DATA. No handle ever comes
// with success.
constexpr OutcomeCode kOpen[] = {
    {Outcome::Done, E_SUCCESS},
    {Outcome::OpenFailed, E_EOPEN},
    {Outcome::HeadUnreadable, E_UNKNOWN_FORMAT},
    {Outcome::NotAContainer, E_UNKNOWN_FORMAT},
    // So that a host may try its next plug-in on a program that holds no icons.
    {Outcome::NothingInside, E_NO_FILES},
};

// Otherwise, exhausted memory included: the end of the listing.
constexpr OutcomeCode kReadHeader[] = {
    {Outcome::Done, E_SUCCESS},
    {Outcome::NoMoreEntries, E_END_ARCHIVE},
    {Outcome::UnknownHandle, E_BAD_ARCHIVE},
};

// Otherwise (nothing handed out yet, image data that runs past the end or that a test
// found damaged, exhausted memory): E_BAD_DATA.
constexpr OutcomeCode kProcessFile[] = {
    {Outcome::Done, E_SUCCESS},
    {Outcome::UnknownHandle, E_BAD_ARCHIVE},
    {Outcome::CreateFailed, E_ECREATE},
    // A finished copy that can't take the target's name: a target that could not be made.
    {Outcome::ReplaceFailed, E_ECREATE},
    {Outcome::Cancelled, E_EABORTED},
    {Outcome::ReadFailed, E_EREAD},
    {Outcome::WriteShort, E_EWRITE},
};

// Otherwise, a handle that is not open: E_ECLOSE.
constexpr OutcomeCode kClose[] = {
    {Outcome::Done, E_SUCCESS},
};

// Otherwise (writes that fell short, a failed replace, a result too large, exhausted
// memory): E_EWRITE. What the old container lacks is damage, not a failed write.
constexpr OutcomeCode kDelete[] = {
    {Outcome::Done, E_SUCCESS},
    {Outcome::Cancelled, E_EABORTED},
    {Outcome::OpenFailed, E_EOPEN},
    {Outcome::HeadUnreadable, E_EREAD},
    {Outcome::NotAContainer, E_UNKNOWN_FORMAT},
    {Outcome::NotEditable, E_NOT_SUPPORTED},
    {Outcome::ReadOnlyEntry, E_NOT_SUPPORTED},
    {Outcome::AttributesUnreadable, E_EREAD},
    {Outcome::ReadFailed, E_EREAD},
    {Outcome::CatalogueUnreadable, E_BAD_DATA},
    {Outcome::ImageMissing, E_BAD_DATA},
    {Outcome::CreateFailed, E_ECREATE},
    {Outcome::NoFramesLeft, E_NOT_SUPPORTED},
};

// What only packing meets; the rest as for a deletion.
constexpr OutcomeCode kPack[] = {
    {Outcome::NoFiles, E_NO_FILES},
    {Outcome::TooManyImages, E_TOO_MANY_FILES},
    {Outcome::SourceNotRemoved, E_EOPEN},
    {Outcome::PackedFileUnreadable, E_EREAD},
};

}  // namespace

const ResultTable kOpenResults{kOpen, std::size(kOpen), E_BAD_DATA};
const ResultTable kReadHeaderResults{kReadHeader, std::size(kReadHeader), E_END_ARCHIVE};
const ResultTable kProcessFileResults{kProcessFile, std::size(kProcessFile), E_BAD_DATA};
const ResultTable kCloseResults{kClose, std::size(kClose), E_ECLOSE};
const ResultTable kDeleteResults{kDelete, std::size(kDelete), E_EWRITE};
const ResultTable kPackResults{kPack, std::size(kPack), E_EWRITE, &kDeleteResults};

}  // namespace zeb
