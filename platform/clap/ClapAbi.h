/*
 * Declares the C binary interface of CLAP 1.x as plain-data structs and tables of function
 * pointers. A host and a plug-in meet through clap_plugin_entry: get_factory with
 * CLAP_PLUGIN_FACTORY_ID yields a clap_plugin_factory, and its create_plugin returns a
 * clap_plugin. Each side then asks the other's get_extension for an extension table by its id text
 * and casts the returned pointer to the matching struct. Events travel as a common header followed
 * by a type-specific body, and audio and events for one block arrive together in clap_process.
 */
#pragma once
// Our declarations of the CLAP binary interface (CLAP 1.x): only what Velqar's wrapper, its tests and
// velqar-host use. Every type is a C struct of plain data and function pointers, laid out as CLAP hosts
// lay it out on Linux x86-64 and AArch64 (LP64); the static_asserts at the end hold
// the sizes and offsets that hosts depend on.

#include <cstddef>
#include <cstdint>

namespace iplug::clap {

extern "C" {

// ---- basics -----------------------------------------------------------------------------------------

struct clap_version_t {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

/// The version this module is built against.
inline constexpr clap_version_t kClapVersion{1, 2, 2};
/// Whether a module or host of version v speaks our ABI (every 1.x does).
constexpr bool ClapVersionIsCompatible(const clap_version_t& v) {
    // Only the major number is checked: 1.0.0 and 1.9.3 both pass, while any 0.x fails.
    return v.major >= 1;
}

using clap_id = uint32_t;
// UINT32_MAX marks no id, as in an audio port's in_place_pair when it has no pair.
inline constexpr clap_id kClapInvalidId = UINT32_MAX;

/// Capacities of the fixed-size texts in the structs below, terminator included.
inline constexpr std::size_t kClapNameSize = 256;
inline constexpr std::size_t kClapPathSize = 1024;

struct clap_host;
struct clap_plugin;

// ---- the host ---------------------------------------------------------------------------------------

struct clap_host {
    clap_version_t clap_version;
    // host_data belongs to the host; clap_version takes 12 bytes, and padding puts this pointer at
    // offset 16.
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Returns the host's table for an extension id, such as clap_host_params for CLAP_EXT_PARAMS.
    // The caller casts the pointer and must handle null for an extension the host lacks.
    const void* (*get_extension)(const clap_host* host, const char* extension_id);
    /// The plug-in asks for deactivate + activate (main thread soon after; any thread may ask).
    void (*request_restart)(const clap_host* host);
    void (*request_process)(const clap_host* host);
    /// The plug-in asks for a call of on_main_thread on the main thread.
    void (*request_callback)(const clap_host* host);
};

// ---- the plug-in ------------------------------------------------------------------------------------

struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    /// Null-terminated list of feature texts.
    const char* const* features;
};

// ---- events -----------------------------------------------------------------------------------------

struct clap_event_header {
    uint32_t size; ///< of the whole event, header included
    uint32_t time; ///< sample offset within the block
    uint16_t space_id;
    // type is read together with space_id: the values below name these events only in
    // kClapCoreEventSpaceId.
    uint16_t type;
    uint32_t flags;
};

inline constexpr uint16_t kClapCoreEventSpaceId = 0;

enum : uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

enum : uint32_t {
    // Flag bits, combined with | in header.flags.
    CLAP_EVENT_IS_LIVE = 1u << 0,
    CLAP_EVENT_DONT_RECORD = 1u << 1,
};

struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    // cookie is the value the plug-in gave in clap_param_info, passed back with the event.
    void* cookie;
    int32_t note_id; ///< -1: any
    // As with note_id, -1 in port_index, channel or key means any.
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value; ///< plain value
};

// Serves both gesture begin and gesture end; only the parameter id follows the header.
struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

/// The transport event; the wrapper reads none of its fields.
struct clap_event_transport;

struct clap_input_events {
    void* ctx;
    // Events are read by index from 0 to size - 1. Each header's type and size tell which struct,
    // such as clap_event_param_value, begins at that address.
    uint32_t (*size)(const clap_input_events* list);
    const clap_event_header* (*get)(const clap_input_events* list, uint32_t index);
};

struct clap_output_events {
    // ctx is the list owner's data; the function pointers reach it through the list pointer they
    // receive.
    void* ctx;
    /// Copies the event; false when the list is full.
    bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};

// ---- processing -------------------------------------------------------------------------------------

struct clap_audio_buffer {
    // One pointer per channel; a host fills either the 32-bit or the 64-bit array.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // Bit n set means channel n holds one value for the whole block; 64 bits cover up to 64
    // channels.
    uint64_t constant_mask;
};

using clap_process_status = int32_t;
enum : clap_process_status {
    // ERROR is 0, so a zero-initialised status reads as failure.
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

struct clap_process {
    int64_t steady_time; ///< -1: not available
    uint32_t frames_count;
    // Points to a transport event whose fields are not declared here, so it can be passed on but
    // not read.
    const clap_event_transport* transport;
    // Arrays of audio_inputs_count and audio_outputs_count buffers; the inputs are const and the
    // plug-in writes the outputs.
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

struct clap_plugin {
    const clap_plugin_descriptor* desc;
    // plugin_data carries the plug-in's own object; each function receives the clap_plugin pointer
    // so it can reach that object.
    void* plugin_data;
    // CLAP calls these in a set order. init runs once, then activate/deactivate pairs follow.
    // start_processing, process and stop_processing run on the audio thread only while the plug-in
    // is active, and destroy ends its life.
    bool (*init)(const clap_plugin* plugin);
    void (*destroy)(const clap_plugin* plugin);
    bool (*activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                     uint32_t max_frames_count);
    void (*deactivate)(const clap_plugin* plugin);
    bool (*start_processing)(const clap_plugin* plugin);
    void (*stop_processing)(const clap_plugin* plugin);
    void (*reset)(const clap_plugin* plugin);
    clap_process_status (*process)(const clap_plugin* plugin, const clap_process* process);
    const void* (*get_extension)(const clap_plugin* plugin, const char* id);
    void (*on_main_thread)(const clap_plugin* plugin);
};

// ---- entry and factory ------------------------------------------------------------------------------

struct clap_plugin_entry {
    clap_version_t clap_version;
    // init receives the module's path and runs before get_factory; deinit undoes it.
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    const void* (*get_factory)(const char* factory_id);
};

// Ids are texts matched by their characters, because a host passes its own copy rather than this
// pointer.
inline constexpr const char* CLAP_PLUGIN_FACTORY_ID = "clap.plugin-factory";

struct clap_plugin_factory {
    uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
    // Descriptors are indexed from 0 to get_plugin_count() - 1, but create_plugin names the
    // plug-in by the descriptor's id text.
    const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory, uint32_t index);
    const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                        const char* plugin_id);
};

// ---- extension: audio-ports -------------------------------------------------------------------------

inline constexpr const char* CLAP_EXT_AUDIO_PORTS = "clap.audio-ports";
// Values for port_type; the text is compared, not the pointer.
inline constexpr const char* CLAP_PORT_MONO = "mono";
inline constexpr const char* CLAP_PORT_STEREO = "stereo";

enum : uint32_t {
    CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3,
};

struct clap_audio_port_info {
    clap_id id;
    // Holds at most 255 characters plus the terminator, so a longer name must be cut to fit.
    char name[kClapNameSize];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // The output port that may share this input's buffer, or kClapInvalidId.
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports {
    uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
};

// ---- extension: params ------------------------------------------------------------------------------

inline constexpr const char* CLAP_EXT_PARAMS = "clap.params";

enum : uint32_t {
    // Flags combine with |; bits 11 to 14 have no name here.
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_PERIODIC = 1u << 1,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
    CLAP_PARAM_IS_ENUM = 1u << 16,
};

struct clap_param_info {
    clap_id id;
    uint32_t flags;
    // Opaque to the host, which hands it back in each clap_event_param_value for this parameter.
    void* cookie;
    char name[kClapNameSize];
    char module[kClapPathSize]; ///< "/"-separated folders, empty for the root
    // Plain, not normalised, values, on the same scale as clap_event_param_value.value.
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params {
    uint32_t (*count)(const clap_plugin* plugin);
    bool (*get_info)(const clap_plugin* plugin, uint32_t param_index, clap_param_info* param_info);
    bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
    // out_buffer_capacity counts bytes, terminator included.
    bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                          uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* param_value_text,
                          double* out_value);
    // Applies incoming events, and may emit output events, outside process while the host is not
    // processing.
    void (*flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};

enum : uint32_t {
    // Bits for rescan, combined with |.
    CLAP_PARAM_RESCAN_VALUES = 1u << 0,
    CLAP_PARAM_RESCAN_TEXT = 1u << 1,
    CLAP_PARAM_RESCAN_INFO = 1u << 2,
    CLAP_PARAM_RESCAN_ALL = 1u << 3,
};

enum : uint32_t {
    // Bits for clear, combined with |.
    CLAP_PARAM_CLEAR_ALL = 1u << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1u << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1u << 2,
};

struct clap_host_params {
    void (*rescan)(const clap_host* host, uint32_t flags);
    void (*clear)(const clap_host* host, clap_id param_id, uint32_t flags);
    /// Asks for a process call, or a flush when the host is not processing (any thread).
    void (*request_flush)(const clap_host* host);
};

// ---- extension: state -------------------------------------------------------------------------------

inline constexpr const char* CLAP_EXT_STATE = "clap.state";

struct clap_istream {
    // ctx is the stream owner's data, reached through the stream pointer.
    void* ctx;
    /// Bytes read; 0 at the end, -1 on error.
    int64_t (*read)(const clap_istream* stream, void* buffer, uint64_t size);
};

struct clap_ostream {
    void* ctx;
    /// Bytes written; -1 on error.
    int64_t (*write)(const clap_ostream* stream, const void* buffer, uint64_t size);
};

struct clap_plugin_state {
    // save writes through repeated write calls. load must call read again until it returns 0,
    // since a single read may return fewer bytes than asked.
    bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_host_state {
    // Tells the host that the plug-in's state has changed, so the host treats it as modified.
    void (*mark_dirty)(const clap_host* host);
};

// ---- extension: latency -----------------------------------------------------------------------------

inline constexpr const char* CLAP_EXT_LATENCY = "clap.latency";

struct clap_plugin_latency {
    // Latency is in samples; when it changes, the plug-in calls clap_host_latency.changed.
    uint32_t (*get)(const clap_plugin* plugin);
};

struct clap_host_latency {
    void (*changed)(const clap_host* host);
};

// ---- extension: gui ---------------------------------------------------------------------------------

inline constexpr const char* CLAP_EXT_GUI = "clap.gui";
inline constexpr const char* CLAP_WINDOW_API_X11 = "x11";

using clap_xwnd = unsigned long;

struct clap_window {
    const char* api;
    // The api text decides which member holds the window: for CLAP_WINDOW_API_X11 it is x11.
    union {
        void* cocoa;
        // unsigned long is 8 bytes on LP64, the same width as the other members.
        clap_xwnd x11;
        void* win32;
        void* ptr;
    };
};

struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

struct clap_plugin_gui {
    // create comes before set_parent or set_transient, and destroy comes after them. is_floating
    // chooses a separate window (set_transient) over embedding in the host's window (set_parent).
    bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
    bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin* plugin);
    bool (*set_scale)(const clap_plugin* plugin, double scale);
    bool (*get_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const clap_plugin* plugin);
    bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
    bool (*adjust_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const clap_plugin* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
    void (*suggest_title)(const clap_plugin* plugin, const char* title);
    bool (*show)(const clap_plugin* plugin);
    bool (*hide)(const clap_plugin* plugin);
};

struct clap_host_gui {
    void (*resize_hints_changed)(const clap_host* host);
    bool (*request_resize)(const clap_host* host, uint32_t width, uint32_t height);
    bool (*request_show)(const clap_host* host);
    bool (*request_hide)(const clap_host* host);
    void (*closed)(const clap_host* host, bool was_destroyed);
};

// ---- extension: timer-support -----------------------------------------------------------------------

inline constexpr const char* CLAP_EXT_TIMER_SUPPORT = "clap.timer-support";

struct clap_plugin_timer_support {
    // timer_id is the id that register_timer returned.
    void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support {
    // period_ms sets the interval; timer_id receives the id that on_timer later gets.
    bool (*register_timer)(const clap_host* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};

// ---- extension: posix-fd-support --------------------------------------------------------------------

inline constexpr const char* CLAP_EXT_POSIX_FD_SUPPORT = "clap.posix-fd-support";

enum : uint32_t {
    // Bits combined in the flags of register_fd, modify_fd and on_fd.
    CLAP_POSIX_FD_READ = 1u << 0,
    CLAP_POSIX_FD_WRITE = 1u << 1,
    CLAP_POSIX_FD_ERROR = 1u << 2,
};

struct clap_plugin_posix_fd_support {
    void (*on_fd)(const clap_plugin* plugin, int fd, uint32_t flags);
};

struct clap_host_posix_fd_support {
    bool (*register_fd)(const clap_host* host, int fd, uint32_t flags);
    bool (*modify_fd)(const clap_host* host, int fd, uint32_t flags);
    bool (*unregister_fd)(const clap_host* host, int fd);
};

// ---- extension: render ------------------------------------------------------------------------------

inline constexpr const char* CLAP_EXT_RENDER = "clap.render";

using clap_plugin_render_mode = int32_t;
enum : clap_plugin_render_mode {
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};

struct clap_plugin_render {
    bool (*has_hard_realtime_requirement)(const clap_plugin* plugin);
    bool (*set)(const clap_plugin* plugin, clap_plugin_render_mode mode);
};

// ---- extension: thread-check ------------------------------------------------------------------------

inline constexpr const char* CLAP_EXT_THREAD_CHECK = "clap.thread-check";

struct clap_host_thread_check {
    // Lets the plug-in ask which kind of thread is calling it.
    bool (*is_main_thread)(const clap_host* host);
    bool (*is_audio_thread)(const clap_host* host);
};

// ---- extension: log ---------------------------------------------------------------------------------

inline constexpr const char* CLAP_EXT_LOG = "clap.log";

using clap_log_severity = int32_t;
enum : clap_log_severity {
    // Severities rise in order; the last two say which side broke the protocol.
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};

struct clap_host_log {
    void (*log)(const clap_host* host, clap_log_severity severity, const char* msg);
};

} // extern "C"

// ---- the layout hosts depend on (LP64) -------------------------------------------------------------
static_assert(sizeof(void*) == 8, "these declarations are for 64-bit Linux");
// Three 4-byte fields with no padding.
static_assert(sizeof(clap_version_t) == 12);
// The 12-byte version pads to 16 for host_data. Five pointers bring get_extension to 56, and three
// more pointers end the struct at 88.
static_assert(offsetof(clap_host, host_data) == 16 && offsetof(clap_host, get_extension) == 56 &&
              sizeof(clap_host) == 88);
// Also starts at 16; nine pointers (id through features) give 16 + 72 = 88.
static_assert(offsetof(clap_plugin_descriptor, id) == 16 && sizeof(clap_plugin_descriptor) == 88);
// Twelve pointers; process is the tenth, at 9 x 8 = 72.
static_assert(sizeof(clap_plugin) == 96 && offsetof(clap_plugin, process) == 72);
// 16, plus init, deinit and get_factory at 8 bytes each, gives 40.
static_assert(offsetof(clap_plugin_entry, init) == 16 && sizeof(clap_plugin_entry) == 40);
// 4 + 4 + 2 + 2 + 4 bytes, with no padding.
static_assert(sizeof(clap_event_header) == 16);
// param_id takes 16 to 19, and padding runs to 24 for cookie. note_id sits at 32, port_index at
// 36, channel at 38 and key at 40, then padding runs to 48 for the double.
static_assert(offsetof(clap_event_param_value, param_id) == 16 && offsetof(clap_event_param_value, cookie) == 24 &&
              offsetof(clap_event_param_value, note_id) == 32 && offsetof(clap_event_param_value, key) == 40 &&
              offsetof(clap_event_param_value, value) == 48 && sizeof(clap_event_param_value) == 56);
// There is no pointer or double, so the alignment is 4 and 16 + 4 = 20 needs no tail padding.
static_assert(sizeof(clap_event_param_gesture) == 20);
// Two pointers, two uint32 and one uint64 add up to 32 with no padding.
static_assert(sizeof(clap_audio_buffer) == 32);
// frames_count at 8 is padded to 16 before transport, and the two counts share bytes 40 to 47.
static_assert(offsetof(clap_process, audio_inputs) == 24 && offsetof(clap_process, audio_inputs_count) == 40 &&
              offsetof(clap_process, in_events) == 48 && sizeof(clap_process) == 64);
// id takes 0 to 3, name 4 to 259, flags 260 and channel_count 264. Padding runs to 272 for
// port_type, in_place_pair sits at 280, and tail padding ends the struct at 288.
static_assert(offsetof(clap_audio_port_info, flags) == 260 && offsetof(clap_audio_port_info, port_type) == 272 &&
              sizeof(clap_audio_port_info) == 288);
// id and flags fill 0 to 7, and cookie takes 8 to 15. name takes 16 to 271 and module 272 to 1295,
// then three doubles follow.
static_assert(offsetof(clap_param_info, cookie) == 8 && offsetof(clap_param_info, name) == 16 &&
              offsetof(clap_param_info, module) == 272 && offsetof(clap_param_info, min_value) == 1296 &&
              sizeof(clap_param_info) == 1320);
// The api pointer plus an 8-byte union.
static_assert(sizeof(clap_window) == 16);
// Three bools and one padding byte come before the two uint32.
static_assert(sizeof(clap_gui_resize_hints) == 12);

} // namespace iplug::clap
