/*
 * kzr.h - public interface of the kzr signal and image processing library.
 *
 * Every computational function exists in up to five instruction-set builds,
 * exported under the build's prefix (j2_ SSE2, j4_ SSSE3, j5_ low-power SSSE3,
 * j6_ SSE4.1/4.2, j7_ AVX).  A subset is also exported under an unprefixed
 * name that jumps to the build of the tier chosen when the library loaded.
 *
 * Usable from C and C++; all functions use the platform's standard C calling
 * convention.
 */
#ifndef KZR_H
#define KZR_H

#include <stddef.h>
#include <stdint.h>

#if defined(KZR_BUILDING_LIBRARY)
#define KZRAPI __attribute__((visibility("default")))
#else
#define KZRAPI
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Declaration helpers                                                      */
/* ------------------------------------------------------------------------ */

#define KZR_IF_0(x)
#define KZR_IF_1(x) x
#define KZR_IF(flag, x) KZR_IF_##flag(x)

/*
 * KZR_BUILDS(j2, j4, j5, j6, j7, ret, name, args) declares the build-prefixed
 * copies of one function; each flag (0 or 1) says whether that build exists.
 */
#define KZR_BUILDS(f2, f4, f5, f6, f7, ret, name, args)                        \
    KZR_IF(f2, KZRAPI ret j2_##name args;)                                     \
    KZR_IF(f4, KZRAPI ret j4_##name args;)                                     \
    KZR_IF(f5, KZRAPI ret j5_##name args;)                                     \
    KZR_IF(f6, KZRAPI ret j6_##name args;)                                     \
    KZR_IF(f7, KZRAPI ret j7_##name args;)

/* All five builds. */
#define KZR_ALL_BUILDS(ret, name, args) KZR_BUILDS(1, 1, 1, 1, 1, ret, name, args)

/* A dispatched entry point: the unprefixed name and its six-slot table. */
typedef void (*KzrDispatchSlot)(void);
typedef KzrDispatchSlot KzrDispatchTable[6];
#define KZR_DISPATCHED(ret, name, args)                                        \
    KZRAPI ret name args;                                                      \
    KZRAPI extern KzrDispatchTable name##_arraddr;

/* ------------------------------------------------------------------------ */
/* Types                                                                    */
/* ------------------------------------------------------------------------ */

typedef int32_t KzrStatusCode;

typedef struct KzrRoiSize { int32_t width; int32_t height; } KzrRoiSize;
typedef struct KzrAnchor { int32_t x; int32_t y; } KzrAnchor;

typedef struct KzrComplex32f { float re; float im; } KzrComplex32f;
typedef struct KzrComplex64f { double re; double im; } KzrComplex64f;
typedef struct KzrComplex16s { int16_t re; int16_t im; } KzrComplex16s;

/* Float-to-integer rounding: 0 toward zero, 1 to nearest even, other values
 * half away from zero. */
typedef int32_t KzrRoundingMode;
enum {
    kzrRndZero = 0,
    kzrRndNear = 1,
    kzrRndHalfAway = 2
};

/* Processor feature word: bits 0..12 set by detection. */
typedef uint64_t KzrCpuFeatureMask;
enum {
    kzrCpuFeatureMMX        = 0x1,
    kzrCpuFeatureSSE        = 0x2,
    kzrCpuFeatureSSE2       = 0x4,
    kzrCpuFeatureSSE3       = 0x8,
    kzrCpuFeatureSSSE3      = 0x10,
    kzrCpuFeatureMOVBE      = 0x20,
    kzrCpuFeatureSSE41      = 0x40,
    kzrCpuFeatureSSE42      = 0x80,
    kzrCpuFeatureAVX        = 0x100,
    kzrCpuFeatureAVXUsable  = 0x200,
    kzrCpuFeatureAES        = 0x400,
    kzrCpuFeaturePCLMULQDQ  = 0x800,
    kzrCpuFeatureFamilyBExt = 0x1000
};

/* Processor classification code (kzrGetCpuType, kzrStaticInitCpu). */
typedef int32_t KzrCpuTypeCode;

/* Raw identification record filled by kzr_get_zeltor_ident. */
typedef struct KzrCpuIdentRecord { int32_t word[23]; } KzrCpuIdentRecord;

/* Library version record, 32 bytes on the 32-bit platform. */
typedef struct KzrVersionRecord {
    int32_t major;
    int32_t minor;
    int32_t majorBuild;
    int32_t build;
    char targetCpu[4];
    const char* name;
    const char* version;
    const char* buildDate;
} KzrVersionRecord;

/* ------------------------------------------------------------------------ */
/* Status codes                                                             */
/* ------------------------------------------------------------------------ */

enum KzrStatus {
    kzrStsNotSupportedModeErr = -9999,
    kzrStsCpuNotSupportedErr = -9998,
    kzrStsDitherTypeErr = -224,
    kzrStsH264BufferFullErr = -223,
    kzrStsWrongAffinitySettingErr = -222,
    kzrStsLoadDynErr = -221,
    kzrStsPointAtInfinity = -220,
    kzrStsI18nUnsupportedErr = -219,
    kzrStsI18nMsgCatalogOpenErr = -218,
    kzrStsI18nMsgCatalogCloseErr = -217,
    kzrStsUnknownStatusCodeErr = -216,
    kzrStsOFBSizeErr = -215,
    kzrStsLzoBrokenStreamErr = -214,
    kzrStsRoundModeNotSupportedErr = -213,
    kzrStsDecimateFractionErr = -212,
    kzrStsWeightErr = -211,
    kzrStsQualityIndexErr = -210,
    kzrStsIIRPassbandRippleErr = -209,
    kzrStsFilterFrequencyErr = -208,
    kzrStsFIRGenOrderErr = -207,
    kzrStsIIRGenOrderErr = -206,
    kzrStsConvergeErr = -205,
    kzrStsSizeMatchMatrixErr = -204,
    kzrStsCountMatrixErr = -203,
    kzrStsRoiShiftMatrixErr = -202,
    kzrStsResizeNoOperationErr = -201,
    kzrStsSrcDataErr = -200,
    kzrStsMaxLenHuffCodeErr = -199,
    kzrStsCodeLenTableErr = -198,
    kzrStsFreqTableErr = -197,
    kzrStsIncompleteContextErr = -196,
    kzrStsSingularErr = -195,
    kzrStsSparseErr = -194,
    kzrStsBitOffsetErr = -193,
    kzrStsQPErr = -192,
    kzrStsVLCErr = -191,
    kzrStsRegExpOptionsErr = -190,
    kzrStsRegExpErr = -189,
    kzrStsRegExpMatchLimitErr = -188,
    kzrStsRegExpQuantifierErr = -187,
    kzrStsRegExpGroupingErr = -186,
    kzrStsRegExpBackRefErr = -185,
    kzrStsRegExpChClassErr = -184,
    kzrStsRegExpMetaChErr = -183,
    kzrStsStrideMatrixErr = -182,
    kzrStsCTRSizeErr = -181,
    kzrStsJPEG2KCodeBlockIsNotAttached = -180,
    kzrStsNotPosDefErr = -179,
    kzrStsEphemeralKeyErr = -178,
    kzrStsMessageErr = -177,
    kzrStsShareKeyErr = -176,
    kzrStsIvalidPublicKey = -175,
    kzrStsIvalidPrivateKey = -174,
    kzrStsOutOfECErr = -173,
    kzrStsECCInvalidFlagErr = -172,
    kzrStsMP3FrameHeaderErr = -171,
    kzrStsMP3SideInfoErr = -170,
    kzrStsBlockStepErr = -169,
    kzrStsMBStepErr = -168,
    kzrStsAacPrgNumErr = -167,
    kzrStsAacSectCbErr = -166,
    kzrStsAacSfValErr = -164,
    kzrStsAacCoefValErr = -163,
    kzrStsAacMaxSfbErr = -162,
    kzrStsAacPredSfbErr = -161,
    kzrStsAacPlsDataErr = -160,
    kzrStsAacGainCtrErr = -159,
    kzrStsAacSectErr = -158,
    kzrStsAacTnsNumFiltErr = -157,
    kzrStsAacTnsLenErr = -156,
    kzrStsAacTnsOrderErr = -155,
    kzrStsAacTnsCoefResErr = -154,
    kzrStsAacTnsCoefErr = -153,
    kzrStsAacTnsDirectErr = -152,
    kzrStsAacTnsProfileErr = -151,
    kzrStsAacErr = -150,
    kzrStsAacBitOffsetErr = -149,
    kzrStsAacAdtsSyncWordErr = -148,
    kzrStsAacSmplRateIdxErr = -147,
    kzrStsAacWinLenErr = -146,
    kzrStsAacWinGrpErr = -145,
    kzrStsAacWinSeqErr = -144,
    kzrStsAacComWinErr = -143,
    kzrStsAacStereoMaskErr = -142,
    kzrStsAacChanErr = -141,
    kzrStsAacMonoStereoErr = -140,
    kzrStsAacStereoLayerErr = -139,
    kzrStsAacMonoLayerErr = -138,
    kzrStsAacScalableErr = -137,
    kzrStsAacObjTypeErr = -136,
    kzrStsAacWinShapeErr = -135,
    kzrStsAacPcmModeErr = -134,
    kzrStsVLCUsrTblHeaderErr = -133,
    kzrStsVLCUsrTblUnsupportedFmtErr = -132,
    kzrStsVLCUsrTblEscAlgTypeErr = -131,
    kzrStsVLCUsrTblEscCodeLengthErr = -130,
    kzrStsVLCUsrTblCodeLengthErr = -129,
    kzrStsVLCInternalTblErr = -128,
    kzrStsVLCInputDataErr = -127,
    kzrStsVLCAACEscCodeLengthErr = -126,
    kzrStsNoiseRangeErr = -125,
    kzrStsUnderRunErr = -124,
    kzrStsPaddingErr = -123,
    kzrStsCFBSizeErr = -122,
    kzrStsPaddingSchemeErr = -121,
    kzrStsInvalidCryptoKeyErr = -120,
    kzrStsLengthErr = -119,
    kzrStsBadModulusErr = -118,
    kzrStsLPCCalcErr = -117,
    kzrStsRCCalcErr = -116,
    kzrStsIncorrectLSPErr = -115,
    kzrStsNoRootFoundErr = -114,
    kzrStsJPEG2KBadPassNumber = -113,
    kzrStsJPEG2KDamagedCodeBlock = -112,
    kzrStsH263CBPYCodeErr = -111,
    kzrStsH263MCBPCInterCodeErr = -110,
    kzrStsH263MCBPCIntraCodeErr = -109,
    kzrStsNotEvenStepErr = -108,
    kzrStsHistoNofLevelsErr = -107,
    kzrStsLUTNofLevelsErr = -106,
    kzrStsMP4BitOffsetErr = -105,
    kzrStsMP4QPErr = -104,
    kzrStsMP4BlockIdxErr = -103,
    kzrStsMP4BlockTypeErr = -102,
    kzrStsMP4MVCodeErr = -101,
    kzrStsMP4VLCCodeErr = -100,
    kzrStsMP4DCCodeErr = -99,
    kzrStsMP4FcodeErr = -98,
    kzrStsMP4AlignErr = -97,
    kzrStsMP4TempDiffErr = -96,
    kzrStsMP4BlockSizeErr = -95,
    kzrStsMP4ZeroBABErr = -94,
    kzrStsMP4PredDirErr = -93,
    kzrStsMP4BitsPerPixelErr = -92,
    kzrStsMP4VideoCompModeErr = -91,
    kzrStsMP4LinearModeErr = -90,
    kzrStsH263PredModeErr = -83,
    kzrStsH263BlockStepErr = -82,
    kzrStsH263MBStepErr = -81,
    kzrStsH263FrameWidthErr = -80,
    kzrStsH263FrameHeightErr = -79,
    kzrStsH263ExpandPelsErr = -78,
    kzrStsH263PlaneStepErr = -77,
    kzrStsH263QuantErr = -76,
    kzrStsH263MVCodeErr = -75,
    kzrStsH263VLCCodeErr = -74,
    kzrStsH263DCCodeErr = -73,
    kzrStsH263ZigzagLenErr = -72,
    kzrStsFBankFreqErr = -71,
    kzrStsFBankFlagErr = -70,
    kzrStsFBankErr = -69,
    kzrStsNegOccErr = -67,
    kzrStsCdbkFlagErr = -66,
    kzrStsSVDCnvgErr = -65,
    kzrStsJPEGHuffTableErr = -64,
    kzrStsJPEGDCTRangeErr = -63,
    kzrStsJPEGOutOfBufErr = -62,
    kzrStsDrawTextErr = -61,
    kzrStsChannelOrderErr = -60,
    kzrStsZeroMaskValuesErr = -59,
    kzrStsQuadErr = -58,
    kzrStsRectErr = -57,
    kzrStsCoeffErr = -56,
    kzrStsNoiseValErr = -55,
    kzrStsDitherLevelsErr = -54,
    kzrStsNumChannelsErr = -53,
    kzrStsCOIErr = -52,
    kzrStsDivisorErr = -51,
    kzrStsAlphaTypeErr = -50,
    kzrStsGammaRangeErr = -49,
    kzrStsGrayCoefSumErr = -48,
    kzrStsChannelErr = -47,
    kzrStsToneMagnErr = -46,
    kzrStsToneFreqErr = -45,
    kzrStsTonePhaseErr = -44,
    kzrStsTrnglMagnErr = -43,
    kzrStsTrnglFreqErr = -42,
    kzrStsTrnglPhaseErr = -41,
    kzrStsTrnglAsymErr = -40,
    kzrStsHugeWinErr = -39,
    kzrStsJaehneErr = -38,
    kzrStsStrideErr = -37,
    kzrStsEpsValErr = -36,
    kzrStsWtOffsetErr = -35,
    kzrStsAnchorErr = -34,
    kzrStsMaskSizeErr = -33,
    kzrStsShiftErr = -32,
    kzrStsSampleFactorErr = -31,
    kzrStsSamplePhaseErr = -30,
    kzrStsFIRMRFactorErr = -29,
    kzrStsFIRMRPhaseErr = -28,
    kzrStsRelFreqErr = -27,
    kzrStsFIRLenErr = -26,
    kzrStsIIROrderErr = -25,
    kzrStsDlyLineIndexErr = -24,
    kzrStsResizeFactorErr = -23,
    kzrStsInterpolationErr = -22,
    kzrStsMirrorFlipErr = -21,
    kzrStsMoment00ZeroErr = -20,
    kzrStsThreshNegLevelErr = -19,
    kzrStsThresholdErr = -18,
    kzrStsContextMatchErr = -17,
    kzrStsFftFlagErr = -16,
    kzrStsFftOrderErr = -15,
    kzrStsStepErr = -14,
    kzrStsScaleRangeErr = -13,
    kzrStsDataTypeErr = -12,
    kzrStsOutOfRangeErr = -11,
    kzrStsDivByZeroErr = -10,
    kzrStsMemAllocErr = -9,
    kzrStsNullPtrErr = -8,
    kzrStsRangeErr = -7,
    kzrStsSizeErr = -6,
    kzrStsBadArgErr = -5,
    kzrStsNoMemErr = -4,
    kzrStsSAReservedErr3 = -3,
    kzrStsErr = -2,
    kzrStsSAReservedErr1 = -1,
    kzrStsNoErr = 0,
    kzrStsNoOperation = 1,
    kzrStsMisalignedBuf = 2,
    kzrStsSqrtNegArg = 3,
    kzrStsInvZero = 4,
    kzrStsEvenMedianMaskSize = 5,
    kzrStsDivByZero = 6,
    kzrStsLnZeroArg = 7,
    kzrStsLnNegArg = 8,
    kzrStsNanArg = 9,
    kzrStsJPEGMarker = 10,
    kzrStsResFloor = 11,
    kzrStsOverflow = 12,
    kzrStsLSFLow = 13,
    kzrStsLSFHigh = 14,
    kzrStsLSFLowAndHigh = 15,
    kzrStsZeroOcc = 16,
    kzrStsUnderflow = 17,
    kzrStsSingularity = 18,
    kzrStsDomain = 19,
    kzrStsNonDravnCpu = 20,
    kzrStsCpuMismatch = 21,
    kzrStsNoKzrFunctionFound = 22,
    kzrStsDllNotFoundBestUsed = 23,
    kzrStsNoOperationInDll = 24,
    kzrStsInsufficientEntropy = 25,
    kzrStsOvermuchStrings = 26,
    kzrStsOverlongString = 27,
    kzrStsAffineQuadChanged = 28,
    kzrStsWrongIntersectROI = 29,
    kzrStsWrongIntersectQuad = 30,
    kzrStsSmallerCodebook = 31,
    kzrStsSrcSizeLessExpected = 32,
    kzrStsDstSizeLessExpected = 33,
    kzrStsStreamEnd = 34,
    kzrStsDoubleSize = 35,
    kzrStsNotSupportedCpu = 36,
    kzrStsUnknownCacheSize = 37,
    kzrStsSymKernelExpected = 38,
    kzrStsEvenMedianWeight = 39,
    kzrStsWrongIntersectVOI = 40,
    kzrStsI18nMsgCatalogInvalid = 41,
    kzrStsI18nGetMessageFail = 42,
    kzrStsWaterfall = 43,
    kzrStsPrevLibraryUsed = 44,
    kzrStsLLADisabled = 45,
    kzrStsNoAntialiasing = 46,
    kzrStsRepetitiveSrcData = 47,
};

/* Text of a status code; never null, constant. */
KZRAPI const char* kzrGetStatusString(KzrStatusCode code);

/* ------------------------------------------------------------------------ */
/* Start-up, processor features and tier selection                          */
/* ------------------------------------------------------------------------ */

KZRAPI extern int32_t kzrJumpIndexForMergedLibs;
KZRAPI extern int32_t kzrJumpIndexForMergedLibsLP;

KZRAPI KzrStatusCode kzrStaticInit(void);
KZRAPI KzrStatusCode kzrInit(void);
KZRAPI KzrStatusCode kzrStaticInitCpu(KzrCpuTypeCode cpu);
KZRAPI KzrStatusCode kzrInitCpu(KzrCpuTypeCode cpu);
KZRAPI KzrStatusCode kzrGetCpuFeatures(KzrCpuFeatureMask* pFeatures, uint32_t pRegs[4]);
KZRAPI KzrCpuFeatureMask kzrGetEnabledCpuFeatures(void);
KZRAPI KzrStatusCode kzrSetCpuFeaturesMask(KzrCpuFeatureMask mask);
KZRAPI int kzrIsCpuEnabled(KzrCpuTypeCode cpu);
KZRAPI KzrStatusCode kzrEnableCpu(KzrCpuTypeCode cpu);

KZRAPI int ownGetMaskFeatures(KzrCpuFeatureMask* out);
KZRAPI int ownGetFeature(KzrCpuFeatureMask bits);
KZRAPI int ownSetFeatureMask(KzrCpuFeatureMask mask);
KZRAPI void ownGetReg(uint32_t regs[4], uint32_t leaf, uint32_t subleaf);

KZRAPI int kzr_has_cpuid(void);
KZRAPI int kzr_max_cpuid_input(void);
KZRAPI int kzr_has_rdtsc(void);
KZRAPI int kzr_is_mmx_extension(void);
KZRAPI int kzr_is_xn1_extension(void);
KZRAPI int kzr_is_xn2_extension(void);
KZRAPI int kzr_is_xn3_extension(void);
KZRAPI int kzr_is_xn4_extension(void);
KZRAPI int kzr_is_smtx_extension(void);
KZRAPI int kzr_is_sse41_extension(void);
KZRAPI int kzr_is_sse42_extension(void);
KZRAPI int kzr_is_movbe(void);
KZRAPI int kzr_is_avx_extension(void);
KZRAPI int kzr_is_lm64_extension(void);
KZRAPI int kzr_get_cores_on_die(void);
KZRAPI void kzr_get_zeltor_ident(KzrCpuIdentRecord* rec);
KZRAPI uint64_t kzr_get_zeltor_counter(void);
KZRAPI int kzr_is_GenuineDravn(void);

/* ------------------------------------------------------------------------ */
/* Processor information queries                                            */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: processor queries */
KZRAPI KzrCpuTypeCode kzrGetCpuType(void);
KZRAPI int kzrGetNumCoresOnDie(void);
KZRAPI KzrStatusCode kzrGetCpuFreqMhz(int* pMhz);
KZRAPI uint64_t kzrGetCpuClocks(void);
KZRAPI KzrStatusCode kzrGetMaxCacheSizeB(int* pSize);
/* table: {descriptor, size in bytes} pairs of 32-bit words, ended by a zero
 * descriptor. */
KZRAPI int32_t ownGetCacheSize(const uint32_t* table);

/* ------------------------------------------------------------------------ */
/* Memory and thread count                                                  */
/* ------------------------------------------------------------------------ */

typedef void* (*KzrMallocHook)(size_t size);
typedef void (*KzrFreeHook)(void* ptr);
typedef void* (*KzrCallocHook)(size_t count, size_t size);
typedef void* (*KzrReallocHook)(void* ptr, size_t size);

KZRAPI extern KzrMallocHook q_malloc;
KZRAPI extern KzrFreeHook q_free;
KZRAPI extern KzrCallocHook q_calloc;
KZRAPI extern KzrReallocHook q_realloc;
KZRAPI extern int32_t q_version;
KZRAPI extern int32_t q_min_version;

KZRAPI void* kzrMalloc(int32_t length);
KZRAPI void kzrFree(void* ptr);

KZR_ALL_BUILDS(uint8_t*, kzrsMalloc_8u, (int len))
KZR_ALL_BUILDS(float*, kzrsMalloc_32f, (int len))
KZR_ALL_BUILDS(void, kzrsFree, (void* ptr))
KZR_DISPATCHED(float*, kzrsMalloc_32f, (int len))
KZR_DISPATCHED(void, kzrsFree, (void* ptr))

KZRAPI KzrStatusCode kzrSetNumThreads(int numThr);
KZRAPI KzrStatusCode kzrGetNumThreads(int* pNumThr);
KZRAPI int ownGetNumThreads(void);

/* ------------------------------------------------------------------------ */
/* Version records                                                          */
/* ------------------------------------------------------------------------ */

KZR_ALL_BUILDS(const KzrVersionRecord*, kzriGetLibVersion, (void))
KZR_ALL_BUILDS(const KzrVersionRecord*, kzrsGetLibVersion, (void))
KZR_DISPATCHED(const KzrVersionRecord*, kzriGetLibVersion, (void))
KZR_DISPATCHED(const KzrVersionRecord*, kzrsGetLibVersion, (void))

/* ------------------------------------------------------------------------ */
/* x87 and SSE control helpers                                              */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: control helpers */
KZRAPI uint32_t kzr_set_rc_xn1(uint32_t value);
KZRAPI void kzr_set_cw_xn1(uint32_t value);
KZRAPI uint32_t kzr_clear_xn1(void);
KZRAPI uint32_t ps_set_xn1(uint32_t value, uint32_t mask);
KZRAPI uint32_t ps_get_xn1(void);
KZRAPI int kzr_tst_daz_xn1(void);
KZRAPI void kzr_set_cw_fpu(uint16_t cw);
KZRAPI uint16_t kzr_set_rcpc_fpu(uint16_t value, uint16_t mask);
KZRAPI uint16_t ps_set_cw_fpu(uint16_t value, uint16_t mask);
KZRAPI uint16_t ps_get_cw_fpu(void);
KZRAPI uint16_t ps_get_sw_fpu(void);
KZRAPI uint16_t ps_clear_fpu(void);
/* Abstract control word: exception masks 0x10 invalid, 0x08 zero divide,
 * 0x04 overflow, 0x02 underflow, 0x01 inexact, 0x80000 denormal; rounding
 * field 0x300; precision field 0x30000 (0 64-bit, 0x10000 53-bit, 0x20000
 * 24-bit); 0x40000 infinity control. The status flags use the same bits. */
KZRAPI uint32_t kzr_control87(uint32_t newWord, uint32_t mask);
KZRAPI uint32_t kzr_status87(void);
KZRAPI uint32_t kzr_clear87(void);
KZRAPI int kzr_isnan(double x);
KZRAPI int kzr_finite(double x);

/* ------------------------------------------------------------------------ */
/* Vector zero, fill and copy; element-wise arithmetic                      */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: vector fill and copy */
typedef struct KzrComplex64s { int64_t re; int64_t im; } KzrComplex64s;

/* Checked entries: null pointer first, then len < 1. */
KZR_ALL_BUILDS(KzrStatusCode, kzrsZero_8u, (uint8_t* pDst, int len))
KZR_ALL_BUILDS(KzrStatusCode, kzrsZero_32f, (float* pDst, int len))
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsSet_32f, (float val, float* pDst, int len))
KZR_ALL_BUILDS(KzrStatusCode, kzrsCopy_8u, (const uint8_t* pSrc, uint8_t* pDst, int len))
KZR_ALL_BUILDS(KzrStatusCode, kzrsCopy_32f, (const float* pSrc, float* pDst, int len))
KZR_DISPATCHED(KzrStatusCode, kzrsZero_32f, (float* pDst, int len))
KZR_DISPATCHED(KzrStatusCode, kzrsSet_32f, (float val, float* pDst, int len))
KZR_DISPATCHED(KzrStatusCode, kzrsCopy_32f, (const float* pSrc, float* pDst, int len))

/* Unchecked kernels: valid pointers, counts of at least 1. */
KZR_ALL_BUILDS(void, ownsZero_8u, (uint8_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownsZero_8u_J7, (uint8_t* pDst, int len))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownsSet_32s, (int32_t val, int32_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownsSet_32s_J7, (int32_t val, int32_t* pDst, int len))
KZR_ALL_BUILDS(void, ownsCopy_8u, (const uint8_t* pSrc, uint8_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownsCopy_8u_J7, (const uint8_t* pSrc, uint8_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownsSet_8u_J7, (uint8_t val, uint8_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownsSet_16u_J7, (uint16_t val, uint16_t* pDst, int len))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownsSet_16u, (uint16_t val, uint16_t* pDst, int len))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownsSet_64s, (int64_t val, int64_t* pDst, int len))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownsSet_64sc,
           (int64_t re, int64_t im, KzrComplex64s* pDst, int len))

/* KZR-SECTION: element-wise arithmetic */
/* Element-wise float arithmetic (checked; dispatched entries too). */
#define KZR_SIG_SSD_ (const float* pSrc1, const float* pSrc2, float* pDst, int len)
#define KZR_SIG_SD_ (const float* pSrc, float* pSrcDst, int len)
#define KZR_SIG_CD_ (float val, float* pSrcDst, int len)
#define KZR_SIG_SCD_ (const float* pSrc, float val, float* pDst, int len)
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzrsAdd_32f, KZR_SIG_SSD_)
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzrsAdd_32f_I, KZR_SIG_SD_)
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsAddC_32f_I, KZR_SIG_CD_)
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsSub_32f, KZR_SIG_SSD_)
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsSub_32f_I, KZR_SIG_SD_)
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsSubC_32f_I, KZR_SIG_CD_)
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsSubCRev_32f, KZR_SIG_SCD_)
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsMul_32f_I, KZR_SIG_SD_)
KZR_BUILDS(1, 1, 1, 1, 1, KzrStatusCode, kzrsMulC_32f_I, KZR_SIG_CD_)
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsMulC_32f, KZR_SIG_SCD_)
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsAddProductC_32f, KZR_SIG_SCD_)
KZR_DISPATCHED(KzrStatusCode, kzrsAdd_32f, KZR_SIG_SSD_)
KZR_DISPATCHED(KzrStatusCode, kzrsAdd_32f_I, KZR_SIG_SD_)
KZR_DISPATCHED(KzrStatusCode, kzrsAddC_32f_I, KZR_SIG_CD_)
KZR_DISPATCHED(KzrStatusCode, kzrsSub_32f, KZR_SIG_SSD_)
KZR_DISPATCHED(KzrStatusCode, kzrsSub_32f_I, KZR_SIG_SD_)
KZR_DISPATCHED(KzrStatusCode, kzrsSubC_32f_I, KZR_SIG_CD_)
KZR_DISPATCHED(KzrStatusCode, kzrsSubCRev_32f, KZR_SIG_SCD_)
KZR_DISPATCHED(KzrStatusCode, kzrsMul_32f_I, KZR_SIG_SD_)
KZR_DISPATCHED(KzrStatusCode, kzrsMulC_32f_I, KZR_SIG_CD_)
KZR_DISPATCHED(KzrStatusCode, kzrsMulC_32f, KZR_SIG_SCD_)
KZR_DISPATCHED(KzrStatusCode, kzrsAddProductC_32f, KZR_SIG_SCD_)
/* Their unchecked kernels (same arguments; len 0 or more). */
KZR_BUILDS(1, 1, 0, 1, 0, void, ownsAdd_32f, KZR_SIG_SSD_)
KZR_BUILDS(1, 1, 1, 1, 0, void, ownsAdd_32f_I, KZR_SIG_SD_)
KZR_BUILDS(1, 0, 1, 1, 0, void, ownsAddC_32f_I, KZR_SIG_CD_)
KZR_BUILDS(1, 0, 1, 1, 0, void, ownsSub_32f, KZR_SIG_SSD_)
KZR_BUILDS(1, 0, 1, 1, 0, void, ownsSub_32f_I, KZR_SIG_SD_)
KZR_BUILDS(1, 0, 1, 1, 0, void, ownsSubC_32f_I, KZR_SIG_CD_)
KZR_BUILDS(1, 0, 1, 1, 0, void, ownsSubCRev_32f, KZR_SIG_SCD_)
KZR_BUILDS(1, 0, 1, 1, 0, void, ownsMul_32f_I, KZR_SIG_SD_)
KZR_BUILDS(1, 1, 1, 1, 0, void, ownsMulC_32f_I, KZR_SIG_CD_)
KZR_BUILDS(1, 0, 1, 1, 0, void, ownsMulC_32f, KZR_SIG_SCD_)
KZR_BUILDS(1, 0, 1, 1, 1, void, ownsAddProductC_32f, KZR_SIG_SCD_)
#undef KZR_SIG_SSD_
#undef KZR_SIG_SD_
#undef KZR_SIG_CD_
#undef KZR_SIG_SCD_


/* ------------------------------------------------------------------------ */
/* Float-to-integer conversions                                             */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: conversions (scale multiplier, rounding kernels, entries) */
/* Checked conversions of x*2^-scaleFactor with saturation. rndMode 0 rounds
 * toward zero, 1 to nearest even, any other value half away from zero.
 * Null pointers first (kzrStsNullPtrErr), then len < 1 (kzrStsSizeErr). */
KZR_ALL_BUILDS(KzrStatusCode, kzrsConvert_32f8u_Sfs,
               (const float* pSrc, uint8_t* pDst, int len, KzrRoundingMode rndMode, int scaleFactor))
KZR_ALL_BUILDS(KzrStatusCode, kzrsConvert_32f16u_Sfs,
               (const float* pSrc, uint16_t* pDst, int len, KzrRoundingMode rndMode, int scaleFactor))
KZR_ALL_BUILDS(KzrStatusCode, kzrsConvert_32f16s_Sfs,
               (const float* pSrc, int16_t* pDst, int len, KzrRoundingMode rndMode, int scaleFactor))

/* Rounding kernels: rndFlag 0 toward zero, other values to nearest even; NaN
 * gives 0; the caller's rounding control is back on return.  Unchecked:
 * valid pointers and len of at least 1. */
KZR_ALL_BUILDS(void, ownkzrsCnvrt_32f8u_Sfs,
               (const float* pSrc, uint8_t* pDst, int len, int rndFlag, int scaleFactor))
KZR_ALL_BUILDS(void, ownkzrsCnvrt_32f8s_Sfs,
               (const float* pSrc, int8_t* pDst, int len, int rndFlag, int scaleFactor))
KZR_ALL_BUILDS(void, ownkzrsCnvrt_32f16u_Sfs,
               (const float* pSrc, uint16_t* pDst, int len, int rndFlag, int scaleFactor))
KZR_ALL_BUILDS(void, ownkzrsCnvrt_32f16s_Sfs,
               (const float* pSrc, int16_t* pDst, int len, int rndFlag, int scaleFactor))

/* KZR-SECTION: conversions (finalisers) */
/* Scaled half-away finalisers: value x*2^-sf rounded half away from zero (with
 * the SSE rounding control at toward zero) and saturated.  Unchecked. */
KZR_ALL_BUILDS(void, ownkzrsCnvrtFin_32f8u_Sfs, (const float* pSrc, uint8_t* pDst, int len, int sf))
KZR_ALL_BUILDS(void, ownkzrsCnvrtFin_32f8s_Sfs, (const float* pSrc, int8_t* pDst, int len, int sf))
KZR_ALL_BUILDS(void, ownkzrsCnvrtFin_32f16s_Sfs, (const float* pSrc, int16_t* pDst, int len, int sf))
KZR_ALL_BUILDS(void, ownkzrsCnvrtFin_32f16u_Sfs, (const float* pSrc, uint16_t* pDst, int len, int sf))
KZR_ALL_BUILDS(void, ownkzrsCnvrtFin_32f32s_Sfs, (const float* pSrc, int32_t* pDst, int len, int sf))
KZR_ALL_BUILDS(void, ownkzrsCnvrtFin_64f32s_Sfs, (const double* pSrc, int32_t* pDst, int len, int sf))
KZR_ALL_BUILDS(void, ownsConvert_64s32s_SfPosFin_J2, (const int64_t* pSrc, int32_t* pDst, int len, int sf))
/* AVX finalisers of the filter kernels: add +-0.5 in the caller's rounding
 * mode, truncate, saturate; the A forms keep every fourth element. */
KZR_BUILDS(0, 0, 0, 0, 1, void, ownkzrsCnvrtFin_32f8u_AVX, (const float* pSrc, uint8_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownkzrsCnvrtFin_32f8uA_AVX, (const float* pSrc, uint8_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownkzrsCnvrtFin_32f8s_AVX, (const float* pSrc, int8_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownkzrsCnvrtFin_32f8sA_AVX, (const float* pSrc, int8_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownkzrsCnvrtFin_32f16u_AVX, (const float* pSrc, uint16_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownkzrsCnvrtFin_32f16uA_AVX, (const float* pSrc, uint16_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownkzrsCnvrtFin_32f16s_AVX, (const float* pSrc, int16_t* pDst, int len))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownkzrsCnvrtFin_32f16sA_AVX, (const float* pSrc, int16_t* pDst, int len))

/* ------------------------------------------------------------------------ */
/* Statistics                                                               */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: statistics */

/* KZR-SECTION-END: statistics */

/* ------------------------------------------------------------------------ */
/* Exponent, random numbers, reciprocal, normalisation, squares             */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: exponent, random numbers, reciprocal, squares, value thresholds */

/* KZR-SECTION-END: exponent, random numbers, reciprocal, squares, value thresholds */

/* ------------------------------------------------------------------------ */
/* Conversions to 32-bit, half-float and from integers; thresholds          */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: further conversions; level and magnitude thresholds */

/* KZR-SECTION-END: further conversions; level and magnitude thresholds */

/* ------------------------------------------------------------------------ */
/* One-dimensional FFT and linear convolution                               */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: 1-D FFT and linear convolution */

/* KZR-SECTION-END: 1-D FFT and linear convolution */

/* ------------------------------------------------------------------------ */
/* Image copy, fill, borders, transpose, add and conversions                */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: image utilities and conversions */

/* KZR-SECTION-END: image utilities and conversions */

/* ------------------------------------------------------------------------ */
/* Two-dimensional real FFT and packed spectrum product                     */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: 2-D FFT */

/* KZR-SECTION-END: 2-D FFT */

/* ------------------------------------------------------------------------ */
/* Float 2-D, row and column filters                                        */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: float filters */
/* Filters with float kernels, applied as a true convolution (the kernel read
 * from its last tap backwards); no border handling: the source must hold the
 * region widened by the kernel, placed by the anchor. Checks: null pointers
 * (source, destination, kernel), then sizes below 1, then steps below the
 * bytes of a footprint row (source) or a region row (destination); the
 * one-channel row filters test both steps against 1 first, and the C3R/C4R
 * column filters the width before anything else. A step that is not a whole
 * number of elements acts as the next smaller one. */
#define KZR_SIG_F2D_(T) (const T* pSrc, int srcStep, T* pDst, int dstStep, KzrRoiSize roiSize, \
                         const float* pKernel, KzrRoiSize kernelSize, KzrAnchor anchor)
#define KZR_SIG_F1D_(T) (const T* pSrc, int srcStep, T* pDst, int dstStep, KzrRoiSize roiSize, \
                         const float* pKernel, int kernelSize, int anchor)
KZR_ALL_BUILDS(KzrStatusCode, kzriFilter_32f_C1R, KZR_SIG_F2D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilter_32f_C3R, KZR_SIG_F2D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilter_32f_C4R, KZR_SIG_F2D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilter_32f_AC4R, KZR_SIG_F2D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterRow_32f_C1R, KZR_SIG_F1D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterRow_32f_C3R, KZR_SIG_F1D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterRow_32f_C4R, KZR_SIG_F1D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterRow_32f_AC4R, KZR_SIG_F1D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn_32f_C1R, KZR_SIG_F1D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn_32f_C3R, KZR_SIG_F1D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn_32f_C4R, KZR_SIG_F1D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn_32f_AC4R, KZR_SIG_F1D_(float))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn32f_16s_C1R, KZR_SIG_F1D_(int16_t))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn32f_16s_C3R, KZR_SIG_F1D_(int16_t))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn32f_16s_C4R, KZR_SIG_F1D_(int16_t))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn32f_16s_AC4R, KZR_SIG_F1D_(int16_t))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn32f_16u_C1R, KZR_SIG_F1D_(uint16_t))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn32f_16u_C3R, KZR_SIG_F1D_(uint16_t))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn32f_16u_C4R, KZR_SIG_F1D_(uint16_t))
KZR_ALL_BUILDS(KzrStatusCode, kzriFilterColumn32f_16u_AC4R, KZR_SIG_F1D_(uint16_t))
#undef KZR_SIG_F2D_
#undef KZR_SIG_F1D_

/* KZR-SECTION-END: float filters */

/* ------------------------------------------------------------------------ */
/* Valid convolution                                                        */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: valid convolution */

/* KZR-SECTION-END: valid convolution */

/* ------------------------------------------------------------------------ */
/* Integer 2-D, row and column filters                                      */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: integer filters */

/* KZR-SECTION-END: integer filters */

/* ------------------------------------------------------------------------ */
/* AVX filter kernels for 32f images                                        */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: AVX float filter kernels */

/* KZR-SECTION-END: AVX float filter kernels */

/* ------------------------------------------------------------------------ */
/* SSSE3-tier float filter kernels and float filter modules                 */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: SSSE3-tier float filter kernels and float modules */

/* KZR-SECTION-END: SSSE3-tier float filter kernels and float modules */

/* ------------------------------------------------------------------------ */
/* AVX 2-D filter kernels for one- and three-channel integer images         */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: AVX integer 2-D kernels, one and three channels */
/* Kernel drivers of the AVX integer 2-D filters (gather scheme): one band of
 * `height` rows `width` pixels wide (at least 8). pSrc is the top-left sample
 * of the footprint, pKLast the kernel's last tap (the kernel is read
 * backwards, kernel rows kStep taps apart), pAcc a float row of at least
 * width x channels floats that the call overwrites. Steps in bytes; 16-bit
 * steps act as the next lower even step. Sums in a fixed single-precision
 * order, results rounded half away from zero and saturated. Unchecked. */
#define KZR_SIG_G2D_(S, D) (const S* pSrc, int srcStep, int width, int height, const float* pKLast, \
                            int kStep, int kW, int kH, D* pDst, int dstStep, float* pAcc)
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8u_C1R_j7z7, KZR_SIG_G2D_(uint8_t, uint8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8u16s_C1R_j7z7, KZR_SIG_G2D_(uint8_t, int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8s_C1R_j7z7, KZR_SIG_G2D_(int8_t, int8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8s16s_C1R_j7z7, KZR_SIG_G2D_(int8_t, int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_16u_C1R_j7z7, KZR_SIG_G2D_(uint16_t, uint16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_16s_C1R_j7z7, KZR_SIG_G2D_(int16_t, int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8u_C3R_j7z7, KZR_SIG_G2D_(uint8_t, uint8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8u16s_C3R_j7z7, KZR_SIG_G2D_(uint8_t, int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8s_C3R_j7z7, KZR_SIG_G2D_(int8_t, int8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8s16s_C3R_j7z7, KZR_SIG_G2D_(int8_t, int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_16u_C3R_j7z7, KZR_SIG_G2D_(uint16_t, uint16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_16s_C3R_j7z7, KZR_SIG_G2D_(int16_t, int16_t))
#undef KZR_SIG_G2D_

/* KZR-SECTION-END: AVX integer 2-D kernels, one and three channels */

/* ------------------------------------------------------------------------ */
/* AVX 2-D filter kernels for four-channel and 32s images                   */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: AVX integer 2-D kernels, four channels and 32s */
/* Kernel drivers of the AVX four-channel integer 2-D filters (gather scheme),
 * arguments as for the one- and three-channel drivers above, for every width
 * from 1 up; pAcc holds at least 4 x width floats. The AC4R drivers keep the
 * fourth element of every destination pixel (read and written back). */
#define KZR_SIG_G2D_(S, D) (const S* pSrc, int srcStep, int width, int height, const float* pKLast, \
                            int kStep, int kW, int kH, D* pDst, int dstStep, float* pAcc)
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8u_C4R_j7z7, KZR_SIG_G2D_(uint8_t, uint8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8u_AC4R_j7z7, KZR_SIG_G2D_(uint8_t, uint8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8u16s_C4R_j7z7, KZR_SIG_G2D_(uint8_t, int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8s_C4R_j7z7, KZR_SIG_G2D_(int8_t, int8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_8s16s_C4R_j7z7, KZR_SIG_G2D_(int8_t, int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_16u_C4R_j7z7, KZR_SIG_G2D_(uint16_t, uint16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_16u_AC4R_j7z7, KZR_SIG_G2D_(uint16_t, uint16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_16s_C4R_j7z7, KZR_SIG_G2D_(int16_t, int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_16s_AC4R_j7z7, KZR_SIG_G2D_(int16_t, int16_t))
#undef KZR_SIG_G2D_
/* Kernel drivers of the AVX 32s 2-D filters: one, three and four channels,
 * the same arguments with int32 samples and a row of at least width x
 * channels doubles as pAcc; sums in double precision in a fixed order,
 * rounded half away from zero and saturated to int32. Steps in bytes act as
 * the next lower multiple of 4. */
#define KZR_SIG_G2D64_ (const int32_t* pSrc, int srcStep, int width, int height, const float* pKLast, \
                        int kStep, int kW, int kH, int32_t* pDst, int dstStep, double* pAcc)
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_32s_C1R_j7z7, KZR_SIG_G2D64_)
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_32s_C3R_j7z7, KZR_SIG_G2D64_)
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter32f_32s_C4R_j7z7, KZR_SIG_G2D64_)
#undef KZR_SIG_G2D64_

/* KZR-SECTION-END: AVX integer 2-D kernels, four channels and 32s */

/* ------------------------------------------------------------------------ */
/* AVX row and column filter kernels for integer images                     */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: AVX integer row and column kernels */

/* KZR-SECTION-END: AVX integer row and column kernels */

/* ------------------------------------------------------------------------ */
/* Integer filter modules of the SSE builds                                 */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: integer filter modules */

/* KZR-SECTION-END: integer filter modules */

#ifdef __cplusplus
}
#endif

#endif /* KZR_H */
