// The bridge's hand-made declarations of Windows.Media.Control and of
// Windows.Storage.Streams against the
// table written apart from them: every method in its slot, every IID as the
// platform's metadata has it. A method left out, put in twice, swapped with
// its neighbour, or a destructor slot slipped in, shows here by name.
#include "media_session_abi.h"
#include "storage_streams_abi.h"
#include "support/fake_media_session/fake_iid.h"
#include "support/fake_media_session/media_session_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace media_abi;
namespace table = media_table;

// Marks a member pointer that has no vtable slot. SlotOf divides by the size of a pointer, so no
// real slot can come out as the largest size_t. A method that lost its virtual therefore fails its
// row instead of passing as some slot by chance.
inline constexpr std::size_t kNotVirtual = std::numeric_limits<std::size_t>::max();

// The vtable slot a pointer to a virtual member holds. g++ follows the
// Itanium C++ ABI here (mingw-w64 too): such a pointer holds 1 plus the
// method's byte offset in the vtable, and an adjustment of this.
template <typename Class, typename Method>
std::size_t SlotOf(Method Class::*method)
{
    // Gives names to the two words of a member function pointer. The bytes are copied in by
    // position, so the order of the fields must stay as the ABI has it.
    struct Representation {
        // An integer and not a pointer, because its lowest bit is tested and the rest is
        // calculated with. For a method that is not virtual it is the address of the function.
        std::uintptr_t pointer;
        // Nothing here reads it. It is declared so that the struct has the full size of a member
        // pointer and the size check below can hold.
        std::ptrdiff_t adjustment;
    };
    // Checked for each method type the template is used with. Under an ABI with another form of
    // member pointer, such as MSVC's single word for a class of single inheritance, the build
    // stops here and no wrong slot is calculated.
    static_assert(sizeof(method) == sizeof(Representation));
    Representation representation{};
    // Copying the bytes is the defined way to look inside a member pointer; reading it through a
    // cast to another type would break the aliasing rules, and an optimising build could then
    // return anything. The equal sizes checked above keep the copy within both objects.
    std::memcpy(&representation, &method, sizeof representation);
    // Functions start at even addresses on x86, so a clear lowest bit means a plain function
    // address and a set one a vtable offset. A null member pointer holds 0 and comes out here too.
    // The ARM variant of this ABI keeps the mark in the adjustment, so the test relies on the x86
    // form.
    if ((representation.pointer & 1) == 0) {
        return kNotVirtual;
    }
    // Takes off the mark and turns bytes into slots. With pointers of 8 bytes, the seventh virtual
    // method lies 48 bytes into the vtable, so the pointer holds 49 and (49 - 1) / 8 gives slot 6.
    // The first method holds 1 and gives slot 0. Slots inherited from base interfaces are counted,
    // so the first method of an interface derived directly from IInspectable is slot 6, after
    // three of IUnknown and three of IInspectable.
    return (representation.pointer - 1) / sizeof(void*);
}

// Rows are filled by position, and the two numbers have the same type. Swapped, they would still
// compile and compare alike, but a failure would then blame the wrong side.
struct SlotRow {
    const char* method;
    // Worked out by SlotOf from the bridge's header, so it moves when a declaration there moves.
    // It is kNotVirtual for a method that is not virtual.
    std::size_t declared;
    // Must count from 0 at the start of the whole vtable, inherited slots included, because that
    // is how SlotOf counts.
    std::size_t table;
};

using Manager = IGlobalSystemMediaTransportControlsSessionManager;
using Session = IGlobalSystemMediaTransportControlsSession;
using Properties = IGlobalSystemMediaTransportControlsSessionMediaProperties;
using Playback = IGlobalSystemMediaTransportControlsSessionPlaybackInfo;
using Timeline = IGlobalSystemMediaTransportControlsSessionTimelineProperties;

// COM calls go by slot number alone, so a shifted declaration compiles and links and then calls a
// different method of the system's object. The test makes no object and calls nothing: it only
// takes the addresses of members, so it needs neither a media session nor the fake one.
TEST(MediaSessionAbi, EveryMethodSitsInTheSlotOfTheTable)
{
    // A method that is missing above others moves each later one of its interface down by one, and
    // a virtual destructor, which takes two slots in this ABI, moves them up by two. So when
    // several rows of an interface fail, look at or just before the lowest failing slot. A method
    // without a row is noticed only through later ones that it moves. The generic interfaces are
    // checked through one instantiation per method, which stands for the others as long as none is
    // specialised.
    const SlotRow rows[] = {
        {"Statics::RequestAsync", SlotOf(&IGlobalSystemMediaTransportControlsSessionManagerStatics::RequestAsync),
         table::manager_statics::kRequestAsync},
        {"Manager::GetCurrentSession", SlotOf(&Manager::GetCurrentSession), table::manager::kGetCurrentSession},
        {"Manager::GetSessions", SlotOf(&Manager::GetSessions), table::manager::kGetSessions},
        {"Manager::add_CurrentSessionChanged", SlotOf(&Manager::add_CurrentSessionChanged),
         table::manager::kAddCurrentSessionChanged},
        {"Manager::remove_CurrentSessionChanged", SlotOf(&Manager::remove_CurrentSessionChanged),
         table::manager::kRemoveCurrentSessionChanged},
        {"Manager::add_SessionsChanged", SlotOf(&Manager::add_SessionsChanged), table::manager::kAddSessionsChanged},
        {"Manager::remove_SessionsChanged", SlotOf(&Manager::remove_SessionsChanged),
         table::manager::kRemoveSessionsChanged},
        {"Session::get_SourceAppUserModelId", SlotOf(&Session::get_SourceAppUserModelId),
         table::session::kGetSourceAppUserModelId},
        {"Session::TryGetMediaPropertiesAsync", SlotOf(&Session::TryGetMediaPropertiesAsync),
         table::session::kTryGetMediaPropertiesAsync},
        {"Session::GetTimelineProperties", SlotOf(&Session::GetTimelineProperties),
         table::session::kGetTimelineProperties},
        {"Session::GetPlaybackInfo", SlotOf(&Session::GetPlaybackInfo), table::session::kGetPlaybackInfo},
        {"Session::TryPlayAsync", SlotOf(&Session::TryPlayAsync), table::session::kTryPlayAsync},
        {"Session::TryChangePlaybackPositionAsync", SlotOf(&Session::TryChangePlaybackPositionAsync),
         table::session::kTryChangePlaybackPositionAsync},
        {"Session::add_TimelinePropertiesChanged", SlotOf(&Session::add_TimelinePropertiesChanged),
         table::session::kAddTimelinePropertiesChanged},
        {"Session::remove_TimelinePropertiesChanged", SlotOf(&Session::remove_TimelinePropertiesChanged),
         table::session::kRemoveTimelinePropertiesChanged},
        {"Session::add_PlaybackInfoChanged", SlotOf(&Session::add_PlaybackInfoChanged),
         table::session::kAddPlaybackInfoChanged},
        {"Session::remove_PlaybackInfoChanged", SlotOf(&Session::remove_PlaybackInfoChanged),
         table::session::kRemovePlaybackInfoChanged},
        {"Session::add_MediaPropertiesChanged", SlotOf(&Session::add_MediaPropertiesChanged),
         table::session::kAddMediaPropertiesChanged},
        {"Session::remove_MediaPropertiesChanged", SlotOf(&Session::remove_MediaPropertiesChanged),
         table::session::kRemoveMediaPropertiesChanged},
        {"MediaProperties::get_Title", SlotOf(&Properties::get_Title), table::media_properties::kGetTitle},
        {"MediaProperties::get_Subtitle", SlotOf(&Properties::get_Subtitle), table::media_properties::kGetSubtitle},
        {"MediaProperties::get_AlbumArtist", SlotOf(&Properties::get_AlbumArtist),
         table::media_properties::kGetAlbumArtist},
        {"MediaProperties::get_Artist", SlotOf(&Properties::get_Artist), table::media_properties::kGetArtist},
        {"MediaProperties::get_AlbumTitle", SlotOf(&Properties::get_AlbumTitle),
         table::media_properties::kGetAlbumTitle},
        {"MediaProperties::get_Thumbnail", SlotOf(&Properties::get_Thumbnail), table::media_properties::kGetThumbnail},
        {"PlaybackInfo::get_PlaybackStatus", SlotOf(&Playback::get_PlaybackStatus),
         table::playback_info::kGetPlaybackStatus},
        {"PlaybackInfo::get_IsShuffleActive", SlotOf(&Playback::get_IsShuffleActive),
         table::playback_info::kGetIsShuffleActive},
        {"PlaybackInfo::get_PlaybackRate", SlotOf(&Playback::get_PlaybackRate), table::playback_info::kGetPlaybackRate},
        {"Timeline::get_StartTime", SlotOf(&Timeline::get_StartTime), table::timeline_properties::kGetStartTime},
        {"Timeline::get_EndTime", SlotOf(&Timeline::get_EndTime), table::timeline_properties::kGetEndTime},
        {"Timeline::get_MinSeekTime", SlotOf(&Timeline::get_MinSeekTime), table::timeline_properties::kGetMinSeekTime},
        {"Timeline::get_MaxSeekTime", SlotOf(&Timeline::get_MaxSeekTime), table::timeline_properties::kGetMaxSeekTime},
        {"Timeline::get_Position", SlotOf(&Timeline::get_Position), table::timeline_properties::kGetPosition},
        {"Timeline::get_LastUpdatedTime", SlotOf(&Timeline::get_LastUpdatedTime),
         table::timeline_properties::kGetLastUpdatedTime},
        {"IReference::get_Value", SlotOf(&IReference<DOUBLE>::get_Value), table::reference::kGetValue},
        {"IBuffer::get_Capacity", SlotOf(&IBuffer::get_Capacity), table::buffer::kGetCapacity},
        {"IBuffer::get_Length", SlotOf(&IBuffer::get_Length), table::buffer::kGetLength},
        {"IBuffer::put_Length", SlotOf(&IBuffer::put_Length), table::buffer::kPutLength},
        {"IBufferFactory::Create", SlotOf(&IBufferFactory::Create), table::buffer_factory::kCreate},
        {"IBufferByteAccess::Buffer", SlotOf(&IBufferByteAccess::Buffer), table::buffer_byte_access::kBuffer},
        {"IRandomAccessStreamReference::OpenReadAsync", SlotOf(&IRandomAccessStreamReference::OpenReadAsync),
         table::stream_reference::kOpenReadAsync},
        {"IRandomAccessStream::get_Size", SlotOf(&IRandomAccessStream::get_Size),
         table::random_access_stream::kGetSize},
        {"IRandomAccessStream::get_CanWrite", SlotOf(&IRandomAccessStream::get_CanWrite),
         table::random_access_stream::kGetCanWrite},
        {"IInputStream::ReadAsync", SlotOf(&IInputStream::ReadAsync), table::input_stream::kReadAsync},
        {"IClosable::Close", SlotOf(&IClosable::Close), table::closable::kClose},
        {"IAsyncOperationWithProgress::put_Completed", SlotOf(&ReadOperation::put_Completed),
         table::async_operation_with_progress::kPutCompleted},
        {"IAsyncOperationWithProgress::GetResults", SlotOf(&ReadOperation::GetResults),
         table::async_operation_with_progress::kGetResults},
        {"AsyncOperationWithProgressCompletedHandler::Invoke", SlotOf(&ReadCompletedHandler::Invoke),
         table::delegate::kInvoke},
        {"IAsyncOperation::put_Completed", SlotOf(&ManagerOperation::put_Completed),
         table::async_operation::kPutCompleted},
        {"IAsyncOperation::GetResults", SlotOf(&MediaPropertiesOperation::GetResults),
         table::async_operation::kGetResults},
        {"AsyncOperationCompletedHandler::Invoke",
         SlotOf(&IAsyncOperationCompletedHandler<IGlobalSystemMediaTransportControlsSessionMediaProperties>::Invoke),
         table::delegate::kInvoke},
        {"TypedEventHandler::Invoke", SlotOf(&MediaPropertiesChangedHandler::Invoke), table::delegate::kInvoke},
        {"IVectorView::GetAt", SlotOf(&SessionList::GetAt), table::vector_view::kGetAt},
        {"IVectorView::get_Size", SlotOf(&SessionList::get_Size), table::vector_view::kGetSize},
    };
    // EXPECT lets the loop go on after a failure, so one run shows the whole pattern: one row off,
    // two swapped, or all from some slot on.
    for (const SlotRow& row : rows) {
        EXPECT_EQ(row.declared, row.table) << row.method;
    }
}

// One interface with its IID from both sides. Both are held by value, so a row does not depend on
// how long the parsed result lives.
struct IidRow {
    const char* name;
    // The value the bridge's own header gives for the interface, through kIid or a named constant.
    GUID declared;
    // Parsed from the table's text when the row is built. The loop below checks that parsing gave
    // something before it compares.
    GUID table;
};

// An object asked for an interface by a wrong IID answers that it has none, and the compiler
// cannot notice, so a mistyped digit would show only at run time. This test finds it without
// asking any object.
TEST(MediaSessionAbi, EveryIidIsTheTables)
{
    // Plain interfaces are compared with an IID written in the table. Instantiated generic ones
    // take their name and sdkIid from an entry of kParameterized, and both lookups in a row must
    // use the same index, or a failure would be reported under another interface's name.
    const IidRow rows[] = {
        {"IUnknown", kIidUnknown, ParseIid(table::unknown::kIid)},
        {"IAgileObject", kIidAgileObject, ParseIid(table::agile_object::kIid)},
        {"Statics", kIid<IGlobalSystemMediaTransportControlsSessionManagerStatics>,
         ParseIid(table::manager_statics::kIid)},
        {"Manager", kIid<Manager>, ParseIid(table::manager::kIid)},
        {"Session", kIid<Session>, ParseIid(table::session::kIid)},
        {"MediaProperties", kIid<Properties>, ParseIid(table::media_properties::kIid)},
        {"PlaybackInfo", kIid<Playback>, ParseIid(table::playback_info::kIid)},
        {"CurrentSessionChangedEventArgs", kIid<ICurrentSessionChangedEventArgs>,
         ParseIid(table::current_session_changed_args::kIid)},
        {"SessionsChangedEventArgs", kIid<ISessionsChangedEventArgs>, ParseIid(table::sessions_changed_args::kIid)},
        {"PlaybackInfoChangedEventArgs", kIid<IPlaybackInfoChangedEventArgs>,
         ParseIid(table::playback_info_changed_args::kIid)},
        {"MediaPropertiesChangedEventArgs", kIid<IMediaPropertiesChangedEventArgs>,
         ParseIid(table::media_properties_changed_args::kIid)},
        {table::kParameterized[table::kManagerOperation].name, kIid<ManagerOperation>,
         ParseIid(table::kParameterized[table::kManagerOperation].sdkIid)},
        {table::kParameterized[table::kManagerCompletedHandler].name, kIid<IAsyncOperationCompletedHandler<Manager>>,
         ParseIid(table::kParameterized[table::kManagerCompletedHandler].sdkIid)},
        {table::kParameterized[table::kMediaPropertiesOperation].name, kIid<MediaPropertiesOperation>,
         ParseIid(table::kParameterized[table::kMediaPropertiesOperation].sdkIid)},
        {table::kParameterized[table::kMediaPropertiesCompletedHandler].name,
         kIid<IAsyncOperationCompletedHandler<Properties>>,
         ParseIid(table::kParameterized[table::kMediaPropertiesCompletedHandler].sdkIid)},
        {table::kParameterized[table::kCurrentSessionChangedHandler].name, kIid<CurrentSessionChangedHandler>,
         ParseIid(table::kParameterized[table::kCurrentSessionChangedHandler].sdkIid)},
        {table::kParameterized[table::kSessionsChangedHandler].name, kIid<SessionsChangedHandler>,
         ParseIid(table::kParameterized[table::kSessionsChangedHandler].sdkIid)},
        {table::kParameterized[table::kPlaybackInfoChangedHandler].name, kIid<PlaybackInfoChangedHandler>,
         ParseIid(table::kParameterized[table::kPlaybackInfoChangedHandler].sdkIid)},
        {table::kParameterized[table::kMediaPropertiesChangedHandler].name, kIid<MediaPropertiesChangedHandler>,
         ParseIid(table::kParameterized[table::kMediaPropertiesChangedHandler].sdkIid)},
        {table::kParameterized[table::kSessionVectorView].name, kIid<SessionList>,
         ParseIid(table::kParameterized[table::kSessionVectorView].sdkIid)},
        {"TimelineProperties", kIid<Timeline>, ParseIid(table::timeline_properties::kIid)},
        {"TimelinePropertiesChangedEventArgs", kIid<ITimelinePropertiesChangedEventArgs>,
         ParseIid(table::timeline_properties_changed_args::kIid)},
        {"IBuffer", kIid<IBuffer>, ParseIid(table::buffer::kIid)},
        {"IBufferFactory", kIid<IBufferFactory>, ParseIid(table::buffer_factory::kIid)},
        {"IBufferByteAccess", kIid<IBufferByteAccess>, ParseIid(table::buffer_byte_access::kIid)},
        {"IRandomAccessStreamReference", kIid<IRandomAccessStreamReference>, ParseIid(table::stream_reference::kIid)},
        {"IRandomAccessStreamWithContentType", kIid<IRandomAccessStreamWithContentType>,
         ParseIid(table::stream_with_content_type::kIid)},
        {"IRandomAccessStream", kIid<IRandomAccessStream>, ParseIid(table::random_access_stream::kIid)},
        {"IInputStream", kIid<IInputStream>, ParseIid(table::input_stream::kIid)},
        {"IClosable", kIid<IClosable>, ParseIid(table::closable::kIid)},
        {"IAsyncInfo", kIidAsyncInfo, ParseIid(table::async_info::kIid)},
        {table::kParameterized[table::kTimelinePropertiesChangedHandler].name, kIid<TimelinePropertiesChangedHandler>,
         ParseIid(table::kParameterized[table::kTimelinePropertiesChangedHandler].sdkIid)},
        {table::kParameterized[table::kDoubleReference].name, kIid<IReference<DOUBLE>>,
         ParseIid(table::kParameterized[table::kDoubleReference].sdkIid)},
        {table::kParameterized[table::kOpenReadOperation].name, kIid<OpenReadOperation>,
         ParseIid(table::kParameterized[table::kOpenReadOperation].sdkIid)},
        {table::kParameterized[table::kOpenReadCompletedHandler].name,
         kIid<IAsyncOperationCompletedHandler<IRandomAccessStreamWithContentType>>,
         ParseIid(table::kParameterized[table::kOpenReadCompletedHandler].sdkIid)},
        {table::kParameterized[table::kReadOperation].name, kIid<ReadOperation>,
         ParseIid(table::kParameterized[table::kReadOperation].sdkIid)},
        {table::kParameterized[table::kReadCompletedHandler].name, kIid<ReadCompletedHandler>,
         ParseIid(table::kParameterized[table::kReadCompletedHandler].sdkIid)},
    };
    for (const IidRow& row : rows) {
        // An all-zero GUID counts as text that did not parse. Without this check, a declared IID
        // left at zero would equal a failed parse and the row would pass with nothing compared.
        EXPECT_FALSE(IsEqualGUID(row.table, GUID{})) << row.name << ": the table's IID does not parse";
        // IsEqualGUID gives only yes or no, so a failure prints the name of the row but neither
        // GUID.
        EXPECT_TRUE(IsEqualGUID(row.declared, row.table)) << row.name;
    }
}

// The fake's own computation (the platform's SHA-1, not the bridge's) gives
// the SDK's IID from every signature of the table.
TEST(MediaSessionAbi, TheTablesSignaturesGiveTheSdksIids)
{
    // Runs over the whole table, so a new entry is checked here without a change to the test. The
    // test above needs a row of its own for it.
    for (const table::Parameterized& row : table::kParameterized) {
        // Ties the signature to sdkIid, as the test above ties sdkIid to the bridge's value, so
        // together they show that all three agree. The IID of a parameterized WinRT interface is a
        // name-based UUID whose version digit is 5 and so is not all zeros; that is why no
        // separate check for a failed parse is needed here.
        EXPECT_TRUE(IsEqualGUID(ComputeIid(row.signature), ParseIid(row.sdkIid))) << row.name;
    }
}

}  // namespace
