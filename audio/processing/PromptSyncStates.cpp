#include "audio/processing/PromptSyncStates.h"

namespace velora::audio {
namespace {

// Short names, so that the table fits a screen.
constexpr auto _ = PromptSyncStates::kSameState;
constexpr auto Off = PromptSyncStates::MS_UNCONNECTED;
constexpr auto One = PromptSyncStates::MS_ONE_PATH_CONNECTED;
constexpr auto OneMic = PromptSyncStates::MS_ONE_PATH_MIC_RUNNING;
constexpr auto OneSpk = PromptSyncStates::MS_SPK_ONLY_PLAYING;
constexpr auto Idle = PromptSyncStates::MS_IDLE;
constexpr auto Mic = PromptSyncStates::MS_MIC_RUNNING;
constexpr auto PlayMic = PromptSyncStates::MS_PLAYING_MIC_RUNNING;
constexpr auto Play = PromptSyncStates::MS_PLAYING_MIC_IDLE;
constexpr auto Cap = PromptSyncStates::MS_PLAYING_SILENT_CAPTURE;
constexpr auto Find = PromptSyncStates::MS_FINDING_DELIVERY_POINT;
constexpr auto Sync = PromptSyncStates::MS_CAPTURE_SYNCED;
constexpr auto CapGo = PromptSyncStates::MS_PLAYING_SILENT_CAPTURE_STARTED;
constexpr auto FindGo = PromptSyncStates::MS_FINDING_DELIVERY_POINT_STARTED;

constexpr unsigned int F = PromptSyncStates::FORWARD_CALL;
constexpr unsigned int X = PromptSyncStates::STOP_SILENT_CAP;
constexpr unsigned int S = PromptSyncStates::START_SILENT_CAP;
constexpr unsigned int T = PromptSyncStates::CHECK_CAP_TIMEOUT;
constexpr unsigned int R = PromptSyncStates::RESET_CAP_TIMEOUT;
constexpr unsigned int U = PromptSyncStates::UPDATE_CAP_BUFFER;
constexpr unsigned int D = PromptSyncStates::FIND_CAP_DELIV_POINT;
constexpr unsigned int A = PromptSyncStates::ANNOUNCE_CAP_CHUNKS;

} // namespace

// One row for each trigger and one column for each state. A cell is the next state, if it changes, and the actions.
// clang-format off
PromptSyncStates::Table const PromptSyncStates::moduleStateDefinitions_{{
//  Off    One         OneMic   OneSpk  Idle       Mic          PlayMic   Play         Cap         Find      Sync        CapGo        FindGo
    // MT_MIC_PATH_CONNECTED
    {One}, {Idle},     {_},     {Play}, {_},       {_},         {_},      {_},         {_},        {_},      {_},        {_},         {_},
    // MT_SPK_PATH_CONNECTED
    {One}, {Idle},     {Mic},   {_},    {_},       {_},         {_},      {_},         {_},        {_},      {_},        {_},         {_},
    // MT_MIC_PATH_DISCONNECTED
    {_},   {Off},      {Off},   {_},    {One},     {One},       {OneSpk}, {OneSpk},    {OneSpk,X}, {One,X},  {One,X|R},  {OneSpk,X},  {One,X},
    // MT_SPK_PATH_DISCONNECTED
    {_},   {Off},      {_},     {Off},  {One},     {OneMic},    {OneMic}, {One},       {One,X},    {One,X},  {One,X|R},  {OneMic,A},  {OneMic,A},
    // MT_MIC_CHUNKS_ANNOUNCED
    {_},   {_,F},      {_,F},   {_,F},  {_,F},     {_,F},       {_,F},    {_,F},       {_,U},      {_,D},    {_,T|U},    {_,U},       {_,D},
    // MT_SPK_CHUNKS_ANNOUNCED
    {_},   {OneSpk,F}, {_,F},   {_,F},  {Cap,F|S}, {PlayMic,F}, {_,F},    {_,F},       {_,F},      {Cap,F},  {Cap,F|R},  {_,F},       {CapGo,F},
    // MT_MIC_ABORTED
    {_},   {_,F},      {_,F},   {_,F},  {_,F},     {_,F},       {_,F},    {_,F},       {Play,X},   {Idle,X}, {Idle,X|R}, {PlayMic,F}, {Mic,F},
    // MT_MIC_IS_ACTIVE_REQUESTED
    {_},   {_,F},      {_,F},   {_,F},  {_,F},     {_,F},       {_,F},    {_,F},       {_},        {_},      {_},        {_,F},       {_,F},
    // MT_MIC_START_REQUESTED
    {_},   {OneMic,F}, {_,F},   {_,F},  {Mic,F},   {_,F},       {_,F},    {PlayMic,F}, {CapGo},    {FindGo}, {Mic,R|A},  {_},         {_},
    // MT_MIC_STOP_REQUESTED
    {_},   {_,F},      {One,F}, {_,F},  {_,F},     {Idle,F},    {Play,F}, {_,F},       {_},        {_},      {_},        {Cap},       {Find},
    // MT_MIC_CHUNKS_AVAILABLE_REQUESTED
    {_},   {_,F},      {_,F},   {_,F},  {_,F},     {_,F},       {_,F},    {_,F},       {_},        {_},      {_},        {_},         {_},
    // MT_MIC_CHUNK_REQUESTED
    {_},   {_,F},      {_,F},   {_,F},  {_,F},     {_,F},       {_,F},    {_,F},       {_},        {_},      {_},        {_},         {_},
    // MT_PLAYBACK_FINISHED
    {_},   {_},        {_},     {One},  {_},       {_},         {Mic},    {Idle},      {Find,D},   {_},      {_},        {FindGo,D},  {_},
    // MT_CAPTURE_SYNCED
    {_},   {_},        {_},     {_},    {_},       {_},         {_},      {_},         {_},        {Sync},   {_},        {_},         {Mic,A},
    // MT_SYNC_ABORTED
    {_},   {_},        {_},     {_},    {_},       {_},         {_},      {_},         {_},        {Idle,X}, {Idle,X|R}, {_},         {Mic,A},
}};
// clang-format on

} // namespace velora::audio
