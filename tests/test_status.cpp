// Status texts.
#include <set>
#include <string>

#include "kzrtest.h"

namespace {

// Every named status code of the header.
#define KZR_STATUS_NAMES(X) \
    X(kzrStsNotSupportedModeErr) X(kzrStsCpuNotSupportedErr) X(kzrStsDitherTypeErr) \
    X(kzrStsH264BufferFullErr) X(kzrStsWrongAffinitySettingErr) X(kzrStsLoadDynErr) \
    X(kzrStsPointAtInfinity) X(kzrStsI18nUnsupportedErr) X(kzrStsI18nMsgCatalogOpenErr) \
    X(kzrStsI18nMsgCatalogCloseErr) X(kzrStsUnknownStatusCodeErr) X(kzrStsOFBSizeErr) \
    X(kzrStsLzoBrokenStreamErr) X(kzrStsRoundModeNotSupportedErr) X(kzrStsDecimateFractionErr) \
    X(kzrStsWeightErr) X(kzrStsQualityIndexErr) X(kzrStsIIRPassbandRippleErr) \
    X(kzrStsFilterFrequencyErr) X(kzrStsFIRGenOrderErr) X(kzrStsIIRGenOrderErr) \
    X(kzrStsConvergeErr) X(kzrStsSizeMatchMatrixErr) X(kzrStsCountMatrixErr) \
    X(kzrStsRoiShiftMatrixErr) X(kzrStsResizeNoOperationErr) X(kzrStsSrcDataErr) \
    X(kzrStsMaxLenHuffCodeErr) X(kzrStsCodeLenTableErr) X(kzrStsFreqTableErr) \
    X(kzrStsIncompleteContextErr) X(kzrStsSingularErr) X(kzrStsSparseErr) X(kzrStsBitOffsetErr) \
    X(kzrStsQPErr) X(kzrStsVLCErr) X(kzrStsRegExpOptionsErr) X(kzrStsRegExpErr) \
    X(kzrStsRegExpMatchLimitErr) X(kzrStsRegExpQuantifierErr) X(kzrStsRegExpGroupingErr) \
    X(kzrStsRegExpBackRefErr) X(kzrStsRegExpChClassErr) X(kzrStsRegExpMetaChErr) \
    X(kzrStsStrideMatrixErr) X(kzrStsCTRSizeErr) X(kzrStsJPEG2KCodeBlockIsNotAttached) \
    X(kzrStsNotPosDefErr) X(kzrStsEphemeralKeyErr) X(kzrStsMessageErr) X(kzrStsShareKeyErr) \
    X(kzrStsIvalidPublicKey) X(kzrStsIvalidPrivateKey) X(kzrStsOutOfECErr) \
    X(kzrStsECCInvalidFlagErr) X(kzrStsMP3FrameHeaderErr) X(kzrStsMP3SideInfoErr) \
    X(kzrStsBlockStepErr) X(kzrStsMBStepErr) X(kzrStsAacPrgNumErr) X(kzrStsAacSectCbErr) \
    X(kzrStsAacSfValErr) X(kzrStsAacCoefValErr) X(kzrStsAacMaxSfbErr) X(kzrStsAacPredSfbErr) \
    X(kzrStsAacPlsDataErr) X(kzrStsAacGainCtrErr) X(kzrStsAacSectErr) X(kzrStsAacTnsNumFiltErr) \
    X(kzrStsAacTnsLenErr) X(kzrStsAacTnsOrderErr) X(kzrStsAacTnsCoefResErr) X(kzrStsAacTnsCoefErr) \
    X(kzrStsAacTnsDirectErr) X(kzrStsAacTnsProfileErr) X(kzrStsAacErr) X(kzrStsAacBitOffsetErr) \
    X(kzrStsAacAdtsSyncWordErr) X(kzrStsAacSmplRateIdxErr) X(kzrStsAacWinLenErr) \
    X(kzrStsAacWinGrpErr) X(kzrStsAacWinSeqErr) X(kzrStsAacComWinErr) X(kzrStsAacStereoMaskErr) \
    X(kzrStsAacChanErr) X(kzrStsAacMonoStereoErr) X(kzrStsAacStereoLayerErr) \
    X(kzrStsAacMonoLayerErr) X(kzrStsAacScalableErr) X(kzrStsAacObjTypeErr) \
    X(kzrStsAacWinShapeErr) X(kzrStsAacPcmModeErr) X(kzrStsVLCUsrTblHeaderErr) \
    X(kzrStsVLCUsrTblUnsupportedFmtErr) X(kzrStsVLCUsrTblEscAlgTypeErr) \
    X(kzrStsVLCUsrTblEscCodeLengthErr) X(kzrStsVLCUsrTblCodeLengthErr) X(kzrStsVLCInternalTblErr) \
    X(kzrStsVLCInputDataErr) X(kzrStsVLCAACEscCodeLengthErr) X(kzrStsNoiseRangeErr) \
    X(kzrStsUnderRunErr) X(kzrStsPaddingErr) X(kzrStsCFBSizeErr) X(kzrStsPaddingSchemeErr) \
    X(kzrStsInvalidCryptoKeyErr) X(kzrStsLengthErr) X(kzrStsBadModulusErr) X(kzrStsLPCCalcErr) \
    X(kzrStsRCCalcErr) X(kzrStsIncorrectLSPErr) X(kzrStsNoRootFoundErr) \
    X(kzrStsJPEG2KBadPassNumber) X(kzrStsJPEG2KDamagedCodeBlock) X(kzrStsH263CBPYCodeErr) \
    X(kzrStsH263MCBPCInterCodeErr) X(kzrStsH263MCBPCIntraCodeErr) X(kzrStsNotEvenStepErr) \
    X(kzrStsHistoNofLevelsErr) X(kzrStsLUTNofLevelsErr) X(kzrStsMP4BitOffsetErr) X(kzrStsMP4QPErr) \
    X(kzrStsMP4BlockIdxErr) X(kzrStsMP4BlockTypeErr) X(kzrStsMP4MVCodeErr) X(kzrStsMP4VLCCodeErr) \
    X(kzrStsMP4DCCodeErr) X(kzrStsMP4FcodeErr) X(kzrStsMP4AlignErr) X(kzrStsMP4TempDiffErr) \
    X(kzrStsMP4BlockSizeErr) X(kzrStsMP4ZeroBABErr) X(kzrStsMP4PredDirErr) \
    X(kzrStsMP4BitsPerPixelErr) X(kzrStsMP4VideoCompModeErr) X(kzrStsMP4LinearModeErr) \
    X(kzrStsH263PredModeErr) X(kzrStsH263BlockStepErr) X(kzrStsH263MBStepErr) \
    X(kzrStsH263FrameWidthErr) X(kzrStsH263FrameHeightErr) X(kzrStsH263ExpandPelsErr) \
    X(kzrStsH263PlaneStepErr) X(kzrStsH263QuantErr) X(kzrStsH263MVCodeErr) X(kzrStsH263VLCCodeErr) \
    X(kzrStsH263DCCodeErr) X(kzrStsH263ZigzagLenErr) X(kzrStsFBankFreqErr) X(kzrStsFBankFlagErr) \
    X(kzrStsFBankErr) X(kzrStsNegOccErr) X(kzrStsCdbkFlagErr) X(kzrStsSVDCnvgErr) \
    X(kzrStsJPEGHuffTableErr) X(kzrStsJPEGDCTRangeErr) X(kzrStsJPEGOutOfBufErr) \
    X(kzrStsDrawTextErr) X(kzrStsChannelOrderErr) X(kzrStsZeroMaskValuesErr) X(kzrStsQuadErr) \
    X(kzrStsRectErr) X(kzrStsCoeffErr) X(kzrStsNoiseValErr) X(kzrStsDitherLevelsErr) \
    X(kzrStsNumChannelsErr) X(kzrStsCOIErr) X(kzrStsDivisorErr) X(kzrStsAlphaTypeErr) \
    X(kzrStsGammaRangeErr) X(kzrStsGrayCoefSumErr) X(kzrStsChannelErr) X(kzrStsToneMagnErr) \
    X(kzrStsToneFreqErr) X(kzrStsTonePhaseErr) X(kzrStsTrnglMagnErr) X(kzrStsTrnglFreqErr) \
    X(kzrStsTrnglPhaseErr) X(kzrStsTrnglAsymErr) X(kzrStsHugeWinErr) X(kzrStsJaehneErr) \
    X(kzrStsStrideErr) X(kzrStsEpsValErr) X(kzrStsWtOffsetErr) X(kzrStsAnchorErr) \
    X(kzrStsMaskSizeErr) X(kzrStsShiftErr) X(kzrStsSampleFactorErr) X(kzrStsSamplePhaseErr) \
    X(kzrStsFIRMRFactorErr) X(kzrStsFIRMRPhaseErr) X(kzrStsRelFreqErr) X(kzrStsFIRLenErr) \
    X(kzrStsIIROrderErr) X(kzrStsDlyLineIndexErr) X(kzrStsResizeFactorErr) \
    X(kzrStsInterpolationErr) X(kzrStsMirrorFlipErr) X(kzrStsMoment00ZeroErr) \
    X(kzrStsThreshNegLevelErr) X(kzrStsThresholdErr) X(kzrStsContextMatchErr) X(kzrStsFftFlagErr) \
    X(kzrStsFftOrderErr) X(kzrStsStepErr) X(kzrStsScaleRangeErr) X(kzrStsDataTypeErr) \
    X(kzrStsOutOfRangeErr) X(kzrStsDivByZeroErr) X(kzrStsMemAllocErr) X(kzrStsNullPtrErr) \
    X(kzrStsRangeErr) X(kzrStsSizeErr) X(kzrStsBadArgErr) X(kzrStsNoMemErr) \
    X(kzrStsSAReservedErr3) X(kzrStsErr) X(kzrStsSAReservedErr1) X(kzrStsNoErr) \
    X(kzrStsNoOperation) X(kzrStsMisalignedBuf) X(kzrStsSqrtNegArg) X(kzrStsInvZero) \
    X(kzrStsEvenMedianMaskSize) X(kzrStsDivByZero) X(kzrStsLnZeroArg) X(kzrStsLnNegArg) \
    X(kzrStsNanArg) X(kzrStsJPEGMarker) X(kzrStsResFloor) X(kzrStsOverflow) X(kzrStsLSFLow) \
    X(kzrStsLSFHigh) X(kzrStsLSFLowAndHigh) X(kzrStsZeroOcc) X(kzrStsUnderflow) \
    X(kzrStsSingularity) X(kzrStsDomain) X(kzrStsNonDravnCpu) X(kzrStsCpuMismatch) \
    X(kzrStsNoKzrFunctionFound) X(kzrStsDllNotFoundBestUsed) X(kzrStsNoOperationInDll) \
    X(kzrStsInsufficientEntropy) X(kzrStsOvermuchStrings) X(kzrStsOverlongString) \
    X(kzrStsAffineQuadChanged) X(kzrStsWrongIntersectROI) X(kzrStsWrongIntersectQuad) \
    X(kzrStsSmallerCodebook) X(kzrStsSrcSizeLessExpected) X(kzrStsDstSizeLessExpected) \
    X(kzrStsStreamEnd) X(kzrStsDoubleSize) X(kzrStsNotSupportedCpu) X(kzrStsUnknownCacheSize) \
    X(kzrStsSymKernelExpected) X(kzrStsEvenMedianWeight) X(kzrStsWrongIntersectVOI) \
    X(kzrStsI18nMsgCatalogInvalid) X(kzrStsI18nGetMessageFail) X(kzrStsWaterfall) \
    X(kzrStsPrevLibraryUsed) X(kzrStsLLADisabled) X(kzrStsNoAntialiasing) \
    X(kzrStsRepetitiveSrcData)

// One expected entry per status constant. The code comes from the header and the name from the
// spelling in the list, so a text stored under the wrong code shows up as a prefix mismatch.
struct Named {
    int code;
    const char* name;
};
// The stringizing operator turns the listed identifier itself into the expected name, so value and
// name cannot drift apart. For example, kzrStsNoErr becomes {0, "kzrStsNoErr"}. The trailing comma
// separates the array elements.
#define KZR_NAMED(n) {n, #n},
// The array length follows from the list, and the count is asserted in
// EveryCodeHasItsOwnNamedText. A constant that the header lacks stops the build here instead of
// failing at run time.
const Named kNamed[] = {KZR_STATUS_NAMES(KZR_NAMED)};
#undef KZR_NAMED

// These codes have texts without a leading "name: ", as the exact-text cases below show. They are
// kept out of kNamed because the prefix check would fail for them, but they still take part in the
// uniqueness count.
const int kNameless[] = {-9702, -9701, -9700};
// This is also the regular text of code -216, so the string alone does not tell that code from one
// the library does not know.
const char* const kUnknown = "kzrStsUnknownStatusCodeErr: Unknown Status Code";

// Pins complete strings, wording and punctuation included, for a selection of codes. The test over
// kNamed checks just the prefix and the shape of a text, so a changed message body would pass
// there and fail here.
TEST(StatusTest, TextsOfReturnedCodesAreExact) {
    // The codes are written as numbers, not as constants, so a renumbered constant in the header
    // fails here too. The text of -9700 holds a literal %s: the function is expected to return it
    // unformatted.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {-216, "kzrStsUnknownStatusCodeErr: Unknown Status Code"},
        {-18, "kzrStsThresholdErr: Invalid threshold bounds"},
        {-17, "kzrStsContextMatchErr: Context parameter doesn't match the operation"},
        {-16, "kzrStsFftFlagErr: Invalid value of the FFT flag parameter"},
        {-15, "kzrStsFftOrderErr: Invalid value of the FFT order parameter"},
        {-14, "kzrStsStepErr: Step value is not valid"},
        {-10, "kzrStsDivByZeroErr: An attempt to divide by zero"},
        {-9, "kzrStsMemAllocErr: Not enough memory allocated for the operation"},
        {-8, "kzrStsNullPtrErr: Null pointer error"},
        {-6, "kzrStsSizeErr: Wrong value of data size"},
        {-4, "kzrStsNoMemErr: Not enough memory for the operation"},
        {0, "kzrStsNoErr: No error, it's OK"},
        {18, "kzrStsSingularity: Singularity occurred in the operation"},
        {20, "kzrStsNonDravnCpu: The target cpu is not Genuine Dravn"},
        {21, "kzrStsCpuMismatch: The library for given cpu cannot be set"},
        {36, "kzrStsNotSupportedCpu: The cpu is not supported"},
        {37, "kzrStsUnknownCacheSize: The cpu is supported, but the size of the cache is unknown"},
        {-9702, "No shared libraries were found in the Waterfall procedure"},
        {-9701, "No DLLs were found in the Waterfall procedure"},
        {-9700, "Error at loading of %s library"},
    };
    // EXPECT_STREQ compares characters, not addresses, and reports a null pointer as a failure
    // instead of reading through it.
    for (const auto& c : cases) EXPECT_STREQ(c.text, kzrGetStatusString(c.code)) << c.code;
}

// A code without an entry must still give a printable string, neither null nor the text of a
// neighbouring code.
TEST(StatusTest, AbsentCodesGiveTheUnknownText) {
    // The values lie on both sides of zero and near used codes as well as far from them. For
    // instance, -9703 is directly below the nameless group -9702 to -9700, which catches a range
    // check that is off by one.
    for (int code : {-165, -89, -68, 48, 12345, -10000, -9703, -225, -84, -1000})
        EXPECT_STREQ(kUnknown, kzrGetStatusString(code)) << code;
}

// Walks the complete list and collects the texts in a set. The final size then proves that the
// texts differ pairwise without comparing each pair.
TEST(StatusTest, EveryCodeHasItsOwnNamedText) {
    // Guards the list itself. A constant dropped from or added to the macro stops the test here,
    // before the total at the end could mislead: 266 named codes plus 3 nameless ones make 269.
    ASSERT_EQ(266u, sizeof(kNamed) / sizeof(kNamed[0]));
    // Holds std::string and not const char*, so that equal texts at different addresses count as
    // one.
    std::set<std::string> texts;
    for (const Named& n : kNamed) {
        const char* text = kzrGetStatusString(n.code);
        // Must be fatal: the lines below build std::string objects from the pointer, which is
        // undefined for null.
        ASSERT_NE(nullptr, text);
        // The colon and space belong to the prefix because some names begin with another name.
        // Without them the text of kzrStsDivByZeroErr would also pass for kzrStsDivByZero.
        const std::string prefix = std::string(n.name) + ": ";
        // Position 0 is required. A name found later in the text, or not at all (npos), fails.
        EXPECT_EQ(0u, std::string(text).find(prefix)) << n.code << " " << text;
        // Rejects a text that ends right after the prefix. For kzrStsStepErr the prefix is 15
        // characters long, so a valid text has at least 16.
        EXPECT_GT(std::string(text).size(), prefix.size()) << n.name << " has no message";
        // Texts are single lines, so a caller can put one into a log line without splitting it.
        EXPECT_EQ(std::string::npos, std::string(text).find('\n')) << n.name;
        // A repeated text leaves the set unchanged, so a duplicate shows later as a total below
        // 269.
        texts.insert(text);
    }
    // Added after the loop so that the nameless texts are compared with the named ones as well as
    // with each other.
    for (int code : kNameless) texts.insert(kzrGetStatusString(code));
    // 269 codes, no two sharing a text (so none falls back to the unknown text).
    EXPECT_EQ(269u, texts.size());
}

}  // namespace
