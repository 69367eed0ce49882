// Stub bodies; the engine is filled in step by step.
#include "recorder/pn_pyra_capture.h"

struct PnPyraCapture::Impl {};

PnPyraCapture::PnPyraCapture(PnRecorderBuild build) : build_(build), impl_(std::make_unique<Impl>()) {}
PnPyraCapture::~PnPyraCapture() = default;

PnErr PnPyraCapture::OpenCapture(const OurBoardInfo* /*board*/, int32_t /*boardIndex*/, bool /*buildFlag*/) { return kPnErrFailure; }
PnErr PnPyraCapture::CloseCapture() { return kPnErrFailure; }
PnErr PnPyraCapture::AcquireCard() { return kPnErrFailure; }
PnErr PnPyraCapture::ReleaseCard() { return kPnErrFailure; }
PnErr PnPyraCapture::GetCurrentAppID(uint32_t& /*code*/) { return kPnErrFailure; }
PnErr PnPyraCapture::ActivateCapture(PnPyraCaptureInfo* /*boardRecord*/) { return kPnErrFailure; }
PnErr PnPyraCapture::DeactivateCapture() { return kPnErrFailure; }
PnErr PnPyraCapture::DesktopDisplay(bool /*enable*/, bool /*passThru*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumVideoFormats() { return 0; }
PnErr PnPyraCapture::GetVideoFormatName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetVideoFormat(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetVideoFormat(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumSecondVideoInputFormats() { return 0; }
PnErr PnPyraCapture::GetSecondVideoInputFormatName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetSecondVideoInputFormat(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetSecondVideoInputFormat(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumConvertVideoModes() { return 0; }
PnErr PnPyraCapture::GetConvertVideoModeName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetConvertVideoMode(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetConvertVideoMode(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumRGBLevels() { return 0; }
PnErr PnPyraCapture::GetRGBLevelName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetRGBLevel(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetRGBLevel(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumVideoInputs() { return 0; }
PnErr PnPyraCapture::GetVideoInputName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetVideoInput(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetVideoInput(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumAudioInputs() { return 0; }
PnErr PnPyraCapture::GetAudioInputName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetAudioInput(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetAudioInput(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumSDI1Outputs() { return 0; }
PnErr PnPyraCapture::GetSDI1OutputName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetSDI1Output(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetSDI1Output(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumSDI2Outputs() { return 0; }
PnErr PnPyraCapture::GetSDI2OutputName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetSDI2Output(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetSDI2Output(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumAnalogOutputs() { return 0; }
PnErr PnPyraCapture::GetAnalogOutputName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetAnalogOutput(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetAnalogOutput(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumAudioLevels() { return 0; }
PnErr PnPyraCapture::GetAudioLevelName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetAudioLevel(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetAudioLevel(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumTimeCodeInputs() { return 0; }
PnErr PnPyraCapture::GetTimeCodeInputName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetTimeCodeInput(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetTimeCodeInput(int32_t /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetVideoFormat(QMX2VideoFormatDescription* /*desc*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetVideoFormatDesc(int32_t /*index*/, QMX2VideoFormatDescription* /*desc*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetConvertVideoMode(QMX2ConvertVideoModeDescription* /*desc*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetSecondVideoInputFormat(QMX2SecondVideoInputFormatDescription* /*desc*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetVideoInput(QMX2VideoInputDescription* /*desc*/) { return kPnErrFailure; }
bool PnPyraCapture::DoesIncomingVideoMatch() { return false; }
PnErr PnPyraCapture::GetBoardName(char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetBoardTypeName(char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetSerialNumber(char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetPyraStatus(char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetCaptureStatus(char* /*text*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumCaptureFileTypes() { return 0; }
PnErr PnPyraCapture::GetCaptureFileTypeName(int32_t /*type*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetCaptureFileTypeExt(int32_t /*type*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetCaptureFileType(int32_t& /*type*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetCaptureFileType(int32_t /*type*/, bool /*internal*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumCaptureFileTypeStyles() { return 0; }
PnErr PnPyraCapture::GetCaptureFileTypeStyleName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetCaptureFileTypeStyle(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetCaptureFileTypeStyle(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumCaptureFileTypeVFormats() { return 0; }
PnErr PnPyraCapture::GetCaptureFileTypeVFormatName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetCaptureFileTypeVFormat(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetCaptureFileTypeVFormat(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumCaptureFileTypeAFormats() { return 0; }
PnErr PnPyraCapture::GetCaptureFileTypeAFormatName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetCaptureFileTypeAFormat(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetCaptureFileTypeAFormat(int32_t /*index*/) { return kPnErrFailure; }
int32_t PnPyraCapture::NumCaptureFileTypeATracks() { return 0; }
PnErr PnPyraCapture::GetCaptureFileTypeATrackName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetCaptureFileTypeATrack(int32_t& /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetCaptureFileTypeATrack(int32_t /*index*/) { return kPnErrFailure; }
bool PnPyraCapture::DoesVideoHaveQuality() { return false; }
PnErr PnPyraCapture::GetVidQualityMinMaxDef(int32_t& /*minimum*/, int32_t& /*def*/, int32_t& /*maximum*/) { return kPnErrFailure; }
int32_t PnPyraCapture::GetVidQuality() { return 0; }
PnErr PnPyraCapture::SetVidQuality(int32_t /*quality*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetVideoDir(const wchar_t* /*folder*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetAudioDir(const wchar_t* /*folder*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetDefaultClipName(const wchar_t* /*name*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetDuration(int32_t /*frames*/) { return kPnErrFailure; }
int32_t PnPyraCapture::GetDuration() const { return 0; }
PnErr PnPyraCapture::SetHandles(int32_t /*frames*/) { return kPnErrFailure; }
int32_t PnPyraCapture::GetHandles() const { return 0; }
PnErr PnPyraCapture::SetVTRTCInPointOffset(int32_t /*frames*/) { return kPnErrFailure; }
int32_t PnPyraCapture::GetVTRTCInPointOffset() const { return 0; }
PnErr PnPyraCapture::SetSeqOffset(const char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetSeqOffset(char* /*text*/) const { return kPnErrFailure; }
PnErr PnPyraCapture::SetReelName(const char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetReelName(char* /*text*/) const { return kPnErrFailure; }
int32_t PnPyraCapture::NumCaptureTypes() { return 0; }
PnErr PnPyraCapture::GetCaptureTypeName(int32_t /*index*/, char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetCaptureType(int32_t& /*index*/) const { return kPnErrFailure; }
PnErr PnPyraCapture::SetCaptureType(int32_t /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::SetPyraCaptureSettings(const PnPyraCaptureInfo* /*info*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetPyraCaptureSettings(PnPyraCaptureInfo* /*info*/) const { return kPnErrFailure; }
PnErr PnPyraCapture::SetPyraBestSettings(int32_t /*index*/) { return kPnErrFailure; }
PnErr PnPyraCapture::FillDefaultPyraCaptureSettings(PnPyraCaptureInfo* /*info*/, bool /*buildFlag*/) { return kPnErrFailure; }
int32_t PnPyraCapture::GetFrameCount() const { return 0; }
int32_t PnPyraCapture::NumCaptureClips() { return 0; }
PnErr PnPyraCapture::GetCaptureClipName(int32_t /*index*/, wchar_t* /*text*/, bool& /*isSequence*/, bool& /*isAudio*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetTimeCodeFormat(int32_t& /*type*/, int32_t& /*timeScale*/, int32_t& /*frameDuration*/) { return kPnErrFailure; }
PnErr PnPyraCapture::QueueCapture(PnCaptureOwner* /*owner*/) { return kPnErrFailure; }
PnErr PnPyraCapture::StartCapture() { return kPnErrFailure; }
PnErr PnPyraCapture::StopCapture() { return kPnErrFailure; }
PnErr PnPyraCapture::Display2Desktop(bool /*idleMode*/, uint8_t* /*displayBuffer*/, bool /*bufferGiven*/,
                        PnCaptureOwner* /*recorder*/, PNVideoWindowNode* /*window*/) { return kPnErrFailure; }
int32_t PnPyraCapture::GetTimeCodeInputKind() const { return 0; }
bool PnPyraCapture::GetFirstRP188(RP188_STRUCT& /*record*/) const { return false; }
PnErr PnPyraCapture::SetStartTimeCodeText(const char* /*text*/) { return kPnErrFailure; }
PnErr PnPyraCapture::GetStartTimeCodeText(char* /*text*/) const { return kPnErrFailure; }
PnErr PnPyraCapture::GetWriteFormat(PnMediaWriteFormat* /*format*/) const { return kPnErrFailure; }
PnErr PnPyraCapture::GetClipPictureSize(int32_t& /*width*/, int32_t& /*height*/) { return kPnErrFailure; }
