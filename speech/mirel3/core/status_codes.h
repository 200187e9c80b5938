// The status codes a Res carries: framework codes in mirel::, engine codes
// in speech::. All are errors; success is any code of zero or more. They are
// exported int objects, compared by equality (END_OF_STREAM ends a stream
// normally and is not a failure of the pipeline).
#ifndef SPEECH_MIREL3_CORE_STATUS_CODES_H_
#define SPEECH_MIREL3_CORE_STATUS_CODES_H_

namespace mirel {

inline constexpr int INITIALIZATION_ERROR = -73501;
inline constexpr int FILE_READ_ERROR = -73502;
inline constexpr int FILE_WRITE_ERROR = -73503;
inline constexpr int BAD_PROTO_FILE = -73504;
inline constexpr int CREATE_THREAD_FAILED = -73520;
inline constexpr int JOIN_THREAD_FAILED = -73521;
inline constexpr int THREADPOOL_SCHEDULE_FAILED = -73522;
inline constexpr int THREADPOOL_ALREADY_SHUTDOWN = -73523;
inline constexpr int INTERRUPTED = -73524;
inline constexpr int END_OF_STREAM = -73530;
inline constexpr int STREAM_BROKEN = -73531;
inline constexpr int STREAM_INVALID_NUM_OBJECTS = -73532;
inline constexpr int STREAM_INVALID_FRAME_INDEX = -73533;
inline constexpr int STREAM_INVALID_FRAME_DIMENSION = -73534;
inline constexpr int STREAM_VALUES_DONT_MATCH = -73535;
inline constexpr int STREAM_OUT_OF_BOUND_FRAME = -73536;
inline constexpr int STREAM_NOT_CONNECTABLE = -73537;
inline constexpr int STREAM_NOT_FOUND = -73538;
inline constexpr int DUPLICATE_STREAM = -73539;
inline constexpr int BAD_STREAM_NAME = -73540;
inline constexpr int UNEXPECTED_INPUT = -73541;
inline constexpr int GENERIC_STREAM_FAILURE = -73542;
inline constexpr int STREAM_CANCELED = -73543;
inline constexpr int UNREGISTERED_CLASS = -73550;
inline constexpr int INVALID_PARAMETER = -73551;
inline constexpr int DUPLICATE_RESOURCE = -73552;
inline constexpr int RESOURCE_NOT_DEFINED = -73553;
inline constexpr int RESOURCE_TYPE_MISMATCH = -73554;
inline constexpr int CLASS_TYPE_MISMATCH = -73555;
inline constexpr int BAD_RECO_RESULT = -73560;
inline constexpr int BAD_HYPOTHESIS0 = -73561;
inline constexpr int BAD_ALTERNATES = -73562;
inline constexpr int BAD_ALIGNMENTS = -73563;
inline constexpr int LOGGING_DISABLED = -73570;

}  // namespace mirel

namespace speech {

inline constexpr int FILE_NOT_FOUND = -76001;
inline constexpr int MMAP_READ_ERROR = -76002;
inline constexpr int TTS_RUNTIME_ERROR = -79201;
inline constexpr int TTS_INITIALIZATION_ERROR = -79202;

}  // namespace speech

#endif  // SPEECH_MIREL3_CORE_STATUS_CODES_H_
