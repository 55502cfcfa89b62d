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

/* Algorithm hint of the sum and mean: 1 selects the fast path, every other
 * value the accurate one. The FFT records store it and never read it. */
typedef int32_t KzrAlgorithmHint;
enum {
    kzrAlgHintNone = 0,
    kzrAlgHintFast = 1,
    kzrAlgHintAccurate = 2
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
typedef struct KzrComplex32s { int32_t re; int32_t im; } KzrComplex32s;

/* Sum and mean. Checked: null pointers first, then len < 1. The fast path
 * adds in float partial sums grouped by the address of the data, so its last
 * bits may depend on that address and on the build. */
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsSum_32f,
           (const float* pSrc, int len, float* pSum, KzrAlgorithmHint hint))
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzrsMean_32f,
           (const float* pSrc, int len, float* pMean, KzrAlgorithmHint hint))
KZR_DISPATCHED(KzrStatusCode, kzrsSum_32f, (const float* pSrc, int len, float* pSum, KzrAlgorithmHint hint))
KZR_DISPATCHED(KzrStatusCode, kzrsMean_32f, (const float* pSrc, int len, float* pMean, KzrAlgorithmHint hint))
/* Unchecked sum kernels (valid pointers, len of at least 1): the sum as a
 * double, the mean rounded to float. */
KZR_ALL_BUILDS(double, ownkzrsSum_32f, (const float* pSrc, int len, KzrAlgorithmHint hint))
KZR_ALL_BUILDS(double, ownkzrsSum_32f_Fast, (const float* pSrc, int len))
KZR_ALL_BUILDS(double, ownkzrsSum_32f_Accur, (const float* pSrc, int len))
KZR_BUILDS(1, 1, 0, 1, 1, float, ownkzrsMean_32f, (const float* pSrc, int len, KzrAlgorithmHint hint))
/* The fast path's block routine (len up to 32768): pSums[0] and pSums[1]
 * receive its two float partial sums. Alg: pSrc 16-byte aligned. */
KZR_BUILDS(1, 1, 1, 1, 0, void, ownsSumAlg, (const float* pSrc, int len, float* pSums))
KZR_BUILDS(1, 1, 1, 1, 0, void, ownsSumNoAlg, (const float* pSrc, int len, float* pSums))
/* Sums of other element types (unchecked). The 16-bit sums are exact; their
 * _ASM partners scale the exact sum by 2^-scaleFactor and round it to int32
 * with the current rounding mode, saturating. */
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsSum_32fc_Accur,
           (const KzrComplex32f* pSrc, int len, KzrComplex64f* pSum))
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsSum_32fc_Fast,
           (const KzrComplex32f* pSrc, int len, KzrComplex64f* pSum))
KZR_BUILDS(1, 1, 1, 1, 0, double, ownkzrsSum_64f, (const double* pSrc, int len))
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsSum_64fc,
           (const KzrComplex64f* pSrc, int len, KzrComplex64f* pSum))
KZR_BUILDS(1, 1, 1, 1, 0, double, ownkzrsSum_16s64f, (const int16_t* pSrc, int len))
KZR_BUILDS(1, 1, 1, 1, 0, int32_t, ownkzrsSum_16s32s_ASM, (double sum, int scaleFactor))
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsSum_16sc64fc,
           (const KzrComplex16s* pSrc, int len, KzrComplex64f* pSum))
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsSum_16sc32sc_ASM,
           (double re, double im, KzrComplex32s* pDst, int scaleFactor))

/* Maximum, minimum and their indices. Checked: null pointers first, then
 * len < 1. A NaN or a mixture of +0 and -0 gives the result of the scans'
 * fixed comparison order. Each index is that of the first element equal to
 * the extreme by an ordered comparison (+0 equals -0), and 0 when none is:
 * a NaN extreme has the index 0. */
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsMax_32f, (const float* pSrc, int len, float* pMax))
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzrsMinMax_32f,
           (const float* pSrc, int len, float* pMin, float* pMax))
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsMinMaxIndx_32f,
           (const float* pSrc, int len, float* pMin, int* pMinIndx, float* pMax, int* pMaxIndx))
KZR_DISPATCHED(KzrStatusCode, kzrsMax_32f, (const float* pSrc, int len, float* pMax))
KZR_DISPATCHED(KzrStatusCode, kzrsMinMax_32f, (const float* pSrc, int len, float* pMin, float* pMax))
KZR_DISPATCHED(KzrStatusCode, kzrsMinMaxIndx_32f,
               (const float* pSrc, int len, float* pMin, int* pMinIndx, float* pMax, int* pMaxIndx))
/* Unchecked scan kernels (valid pointers, len of at least 1). */
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsMax_32f, (const float* pSrc, int len, float* pMax))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsMax_64f, (const double* pSrc, int len, double* pMax))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsMax_16s, (const int16_t* pSrc, int len, int16_t* pMax))
KZR_ALL_BUILDS(void, MiniMax_32f_J2, (const float* pSrc, int len, float* pMin, float* pMax))
KZR_ALL_BUILDS(void, MiniMax_64f_J2, (const double* pSrc, int len, double* pMin, double* pMax))
KZR_ALL_BUILDS(void, MiniMax_16s_J2, (const int16_t* pSrc, int len, int16_t* pMin, int16_t* pMax))
KZR_ALL_BUILDS(void, MiniMax_8u_J2, (const uint8_t* pSrc, int len, uint8_t* pMin, uint8_t* pMax))
KZR_ALL_BUILDS(void, MiniMax_16u_J2, (const uint16_t* pSrc, int len, uint16_t* pMin, uint16_t* pMax))
KZR_ALL_BUILDS(void, MiniMax_32s_J2, (const int32_t* pSrc, int len, int32_t* pMin, int32_t* pMax))

/* Dot product in single precision. Checked: null pointers first, then
 * len < 1. The grouping of the partial sums follows the length, the
 * operands' addresses and the build. */
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsDotProd_32f,
           (const float* pSrc1, const float* pSrc2, int len, float* pDp))
KZR_DISPATCHED(KzrStatusCode, kzrsDotProd_32f,
               (const float* pSrc1, const float* pSrc2, int len, float* pDp))
/* Unchecked kernels (len of at least 1); the complex ones without
 * conjugation. */
KZR_BUILDS(1, 0, 1, 1, 1, void, DotProd_32f, (const float* pSrc1, const float* pSrc2, int len, float* pDp))
KZR_BUILDS(1, 0, 0, 0, 0, void, DotProd_32f32fc,
           (const float* pSrc1, const KzrComplex32f* pSrc2, int len, KzrComplex32f* pDp))
KZR_BUILDS(1, 0, 0, 0, 0, void, DotProd_32fc,
           (const KzrComplex32f* pSrc1, const KzrComplex32f* pSrc2, int len, KzrComplex32f* pDp))

/* KZR-SECTION-END: statistics */

/* ------------------------------------------------------------------------ */
/* Exponent, random numbers, reciprocal, normalisation, squares             */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: exponent, random numbers, reciprocal, squares, value thresholds */

/* Exponent: e^x per element. Groups of four elements take a rational
 * approximation on the SSE unit, the last one to three elements the x87 unit,
 * so equal inputs may differ in the last bit between the two. Results are
 * +infinity above ln(FLT_MAX) and +0 at or below -87.3365021; a NaN gives a
 * quiet NaN. MXCSR is left as it was, plus the flags the call raised.
 * Null pointers first (kzrStsNullPtrErr), then len < 1 (kzrStsSizeErr). */
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzrsExp_32f, (const float* pSrc, float* pDst, int len))
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsExp_32f_I, (float* pSrcDst, int len))
KZR_DISPATCHED(KzrStatusCode, kzrsExp_32f, (const float* pSrc, float* pDst, int len))
KZR_DISPATCHED(KzrStatusCode, kzrsExp_32f_I, (float* pSrcDst, int len))
/* The unchecked kernel (len of at least 1; pDst may equal pSrc). */
KZR_ALL_BUILDS(void, kzrsExp_32f_J2, (const float* pSrc, float* pDst, int len))

/* Gaussian random numbers of the given mean and standard deviation (polar
 * method over a subtract-with-borrow generator). The seed word is the only
 * state: the call rebuilds its generator from *pSeed and stores the next
 * seed there. Every build gives the same numbers. Checks: pDst, then pSeed
 * (kzrStsNullPtrErr), then len < 1 (kzrStsSizeErr). */
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsRandGauss_Direct_32f,
           (float* pDst, int len, float mean, float stdDev, uint32_t* pSeed))
KZR_DISPATCHED(KzrStatusCode, kzrsRandGauss_Direct_32f,
               (float* pDst, int len, float mean, float stdDev, uint32_t* pSeed))

/* Reciprocal 1/x, one correctly rounded division per element (to nearest,
 * no flush to zero, whatever MXCSR holds; the caller's rounding and flush
 * settings come back, and the flags the call raised stay). A zero input (or
 * a denormal one under denormals-are-zero) gives an infinity of its sign, the
 * division-by-zero flag and kzrStsSingularity; every element is computed.
 * Checks: len < 1 (kzrStsSizeErr) first, then pSrc, then pDst. */
KZR_ALL_BUILDS(KzrStatusCode, kzrsInv_32f_A24, (const float* pSrc, float* pDst, int len))
KZR_DISPATCHED(KzrStatusCode, kzrsInv_32f_A24, (const float* pSrc, float* pDst, int len))
/* Error handlers of the vector-math component: code 12 raises overflow, 17
 * underflow, 18 division by zero, 19 invalid operation (each with a double
 * operation on the SSE unit), other codes nothing; the code is returned and
 * the other arguments are not used. */
KZR_ALL_BUILDS(int, bqmsError, (int code, int index, const float* pSrc1, const float* pSrc2,
                                float* pDst1, float* pDst2, const char* pFuncName))
KZR_ALL_BUILDS(int, bqmdError, (int code, int index, const double* pSrc1, const double* pSrc2,
                                double* pDst1, double* pDst2, const char* pFuncName))
/* Zero-input handler of the reciprocal: *pStatus = kzrStsSingularity and the
 * division-by-zero handler for element `index`. */
KZR_BUILDS(1, 1, 1, 1, 0, void, _bqmsInv_HA_special,
           (int index, const float* pSrc, float* pDst, KzrStatusCode* pStatus))

/* Normalisation: pDst[i] = (pSrc[i] - vSub) * (1 / vDiv). Checks: null
 * pointers, len < 1, then a divisor whose magnitude is below 2^-126
 * (kzrStsDivByZeroErr; a NaN divisor is accepted). The last len mod 8
 * elements are computed in x87 extended precision (one rounding to float),
 * so they may differ in the last bit from equal elements earlier on. */
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzrsNormalize_32f,
           (const float* pSrc, float* pDst, int len, float vSub, float vDiv))
KZR_DISPATCHED(KzrStatusCode, kzrsNormalize_32f,
               (const float* pSrc, float* pDst, int len, float vSub, float vDiv))
/* The kernels (unchecked; pDst may equal pSrc): _J3 in j4, j6, j7 and _ZRB in
 * j2, with the same results. The 16-bit forms compute
 * sat16(round((float)(x - vSub) * (1.0f / vDiv) * scale)) in the SSE
 * rounding mode; the complex forms treat both parts alike. */
#define KZR_NRMLZ_SIG_32F_ (float vSub, float vDiv, const float* pSrc, float* pDst, int len)
#define KZR_NRMLZ_SIG_32FC_                                                          \
    (KzrComplex32f vSub, float vDiv, const KzrComplex32f* pSrc, KzrComplex32f* pDst, int len)
#define KZR_NRMLZ_SIG_16S_                                                           \
    (int vSub, int vDiv, const int16_t* pSrc, int16_t* pDst, int len, float scale)
#define KZR_NRMLZ_SIG_16SC_                                                          \
    (int vSubRe, int vSubIm, int vDiv, const KzrComplex16s* pSrc, KzrComplex16s* pDst, int len, \
     float scale)
KZR_BUILDS(0, 1, 0, 1, 1, void, kzrsNrmlz_32f_J3, KZR_NRMLZ_SIG_32F_)
KZR_BUILDS(0, 1, 0, 1, 1, void, kzrsNrmlz_32fc_J3, KZR_NRMLZ_SIG_32FC_)
KZR_BUILDS(0, 1, 0, 1, 1, void, kzrsNrmlz_16s_J3, KZR_NRMLZ_SIG_16S_)
KZR_BUILDS(0, 1, 0, 1, 1, void, kzrsNrmlz_16sc_J3, KZR_NRMLZ_SIG_16SC_)
KZR_BUILDS(1, 0, 0, 0, 0, void, kzrsNrmlz_32f_ZRB, KZR_NRMLZ_SIG_32F_)
KZR_BUILDS(1, 0, 0, 0, 0, void, kzrsNrmlz_32fc_ZRB, KZR_NRMLZ_SIG_32FC_)
KZR_BUILDS(1, 0, 0, 0, 0, void, kzrsNrmlz_16s_ZRB, KZR_NRMLZ_SIG_16S_)
KZR_BUILDS(1, 0, 0, 0, 0, void, kzrsNrmlz_16sc_ZRB, KZR_NRMLZ_SIG_16SC_)
#undef KZR_NRMLZ_SIG_32F_
#undef KZR_NRMLZ_SIG_32FC_
#undef KZR_NRMLZ_SIG_16S_
#undef KZR_NRMLZ_SIG_16SC_

/* Squares. kzrsSqr_32f_I squares in place (null pointer, then len < 1). */
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsSqr_32f_I, (float* pSrcDst, int len))
KZR_DISPATCHED(KzrStatusCode, kzrsSqr_32f_I, (float* pSrcDst, int len))
/* Unchecked square kernels (pDst may equal pSrc). Complex squares: j2 and j6
 * compute (re*re - im*im, re*im + re*im); j5 computes the real part as
 * (re + im) * (re - im), and the imaginary part as re * (im + im) in its
 * groups of elements and as re*im + re*im for the last ones. The integer
 * kernels round the exact square times 2^-scaleFactor to nearest even and
 * saturate (the real ones to 0..255, 0..65535, 0..32767). */
KZR_BUILDS(1, 0, 1, 1, 0, void, ownkzrsSqr_32f, (const float* pSrc, float* pDst, int len))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownkzrsSqr_64f, (const double* pSrc, double* pDst, int len))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownkzrsSqr_32fc,
           (const KzrComplex32f* pSrc, KzrComplex32f* pDst, int len))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownkzrsSqr_64fc,
           (const KzrComplex64f* pSrc, KzrComplex64f* pDst, int len))
KZR_BUILDS(1, 0, 0, 1, 0, void, ownkzrsSqr_8u,
           (const uint8_t* pSrc, uint8_t* pDst, int len, int scaleFactor))
KZR_BUILDS(1, 0, 0, 1, 0, void, ownkzrsSqr_16u,
           (const uint16_t* pSrc, uint16_t* pDst, int len, int scaleFactor))
KZR_BUILDS(1, 0, 0, 1, 0, void, ownkzrsSqr_16s_ASM,
           (const int16_t* pSrc, int16_t* pDst, int len, int scaleFactor))
KZR_BUILDS(1, 0, 0, 1, 0, void, ownkzrsSqr_16sc_ASM,
           (const KzrComplex16s* pSrc, KzrComplex16s* pDst, int len, int scaleFactor))

/* Value thresholds. Elements below levelLT become valueLT, elements above
 * levelGT become valueGT, the others (equal ones included) are copied; a
 * NaN element becomes valueLT. Checks: null pointers, len < 1, then
 * levelLT > levelGT or a NaN levelLT: kzrStsThresholdErr. A NaN levelGT is
 * accepted and removes the upper limit (only levelLT applies). */
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzrsThreshold_LTValGTVal_32f,
           (const float* pSrc, float* pDst, int len, float levelLT, float valueLT, float levelGT,
            float valueGT))
KZR_DISPATCHED(KzrStatusCode, kzrsThreshold_LTValGTVal_32f,
               (const float* pSrc, float* pDst, int len, float levelLT, float valueLT,
                float levelGT, float valueGT))
/* Unchecked value-threshold kernels (len of at least 1; pDst may equal pSrc).
 * The two-sided ones take the lower pair first. Floating point: an element
 * stays when levelLT <= x and not levelGT < x; a NaN element gives valueLT.
 * LTValue: replaced unless level <= x (a NaN element is replaced); GTValue:
 * replaced when level < x (a NaN element stays). Integers compare signed. */
#define KZR_THR2_(T) (const T* pSrc, T* pDst, int len, T levelLT, T valueLT, T levelGT, T valueGT)
#define KZR_THR2I_(T) (T* pSrcDst, int len, T levelLT, T valueLT, T levelGT, T valueGT)
#define KZR_THR1_(T) (const T* pSrc, T* pDst, int len, T level, T value)
#define KZR_THR1I_(T) (T* pSrcDst, int len, T level, T value)
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValLTVal_32f, KZR_THR2_(float))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValLTVal_32f_I, KZR_THR2I_(float))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValLTVal_64f, KZR_THR2_(double))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValLTVal_64f_I, KZR_THR2I_(double))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValLTVal_16s, KZR_THR2_(int16_t))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValLTVal_16s_I, KZR_THR2I_(int16_t))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshLTValGTVal_32s, KZR_THR2_(int32_t))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshLTValGTVal_32s_I, KZR_THR2I_(int32_t))
KZR_BUILDS(1, 0, 0, 1, 1, void, ownkzrsThreshLTValue_32f, KZR_THR1_(float))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownkzrsThreshGTValue_32f, KZR_THR1_(float))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshLTValue_64f, KZR_THR1_(double))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValue_64f, KZR_THR1_(double))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshLTValue_64f_I, KZR_THR1I_(double))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValue_64f_I, KZR_THR1I_(double))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshLTValue_16s, KZR_THR1_(int16_t))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValue_16s, KZR_THR1_(int16_t))
#undef KZR_THR2_
#undef KZR_THR2I_
#undef KZR_THR1_
#undef KZR_THR1I_

/* KZR-SECTION-END: exponent, random numbers, reciprocal, squares, value thresholds */

/* ------------------------------------------------------------------------ */
/* Conversions to 32-bit, half-float and from integers; thresholds          */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: further conversions; level and magnitude thresholds */

/* Unchecked kernels: valid pointers and len of at least 1 (a smaller len
 * writes nothing); no alignment beyond the element type's. The threshold
 * kernels accept pDst equal to pSrc; working in place they leave blocks that
 * do not change unwritten. */

/* Floats or doubles to int32: x*2^-scaleFactor rounded toward zero (rndFlag
 * 0) or to nearest even (other values), saturated; NaN gives 0. The caller's
 * rounding control and denormals-are-zero setting are in force again on
 * return. Every build but j5: when the kernel changed the rounding control
 * or raised the invalid flag, the caller's whole MXCSR word comes back, else
 * the flags the conversion raised stay set. j5: the caller's invalid flag
 * comes back and every other flag the conversion raised stays set. */
KZR_ALL_BUILDS(void, ownkzrsCnvrt_32f32s_Sfs,
               (const float* pSrc, int32_t* pDst, int len, int rndFlag, int scaleFactor))
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsCnvrt_64f32s_Sfs,
           (const double* pSrc, int32_t* pDst, int len, int rndFlag, int scaleFactor))

/* Half floats (IEEE binary16 in uint16_t). rndFlag 0 toward zero, other
 * values to nearest even. 16s16f rounds by integer arithmetic; 16f32f is
 * exact (subnormal halves give zeros under denormals-are-zero); 32f16f gives
 * infinity from 65520 up to nearest and 65504 toward zero, NaN 0x7FFF to
 * nearest and a quiet NaN with the top payload bits toward zero; 16f16s
 * scales by 2^-scaleFactor, converts in the current rounding mode (rndFlag
 * not 0) or truncates, saturates (infinities at every scale factor), NaN 0. */
KZR_BUILDS(1, 1, 0, 1, 1, void, ownkzrsCnvrt_16s16f,
           (const int16_t* pSrc, uint16_t* pDst, int len, int rndFlag))
KZR_BUILDS(1, 1, 0, 1, 1, void, ownkzrsCnvrt_16f16s_Asm,
           (const uint16_t* pSrc, int16_t* pDst, int len, int rndFlag, int scaleFactor))
KZR_BUILDS(1, 1, 0, 1, 1, void, ownkzrsCnvrt_16f32f, (const uint16_t* pSrc, float* pDst, int len))
KZR_BUILDS(1, 1, 0, 1, 1, void, ownkzrsCnvrt_32f16f_Asm,
           (const float* pSrc, uint16_t* pDst, int len, int rndFlag))

/* Integers to floating point: exact, except 32s32f above 2^24 in magnitude,
 * which rounds in the current MXCSR rounding mode. */
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsCnvrt_8s32f, (const int8_t* pSrc, float* pDst, int len))
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsCnvrt_8u32f, (const uint8_t* pSrc, float* pDst, int len))
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsCnvrt_16s32f, (const int16_t* pSrc, float* pDst, int len))
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsCnvrt_16u32f, (const uint16_t* pSrc, float* pDst, int len))
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsCnvrt_32s32f, (const int32_t* pSrc, float* pDst, int len))
KZR_BUILDS(1, 1, 1, 1, 0, void, ownkzrsCnvrt_32s64f, (const int32_t* pSrc, double* pDst, int len))

/* Level clamps: the upper threshold stores min(x, level) (x < level ? x :
 * level), the lower one max(x, level), IEEE comparisons: a NaN element gives
 * the level, a NaN level gives NaN everywhere. gtFlag: the 32f kernels take
 * 1 as the upper threshold and every other value as the lower one; the 64f
 * and 16s kernels take 0 as the lower threshold and every other value as the
 * upper one. _LT_32s is the lower clamp, _GT_32s the upper one. */
KZR_BUILDS(1, 0, 1, 1, 0, void, ownkzrsThresh_32f,
           (float level, const float* pSrc, float* pDst, int len, int gtFlag))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownkzrsThresh_32f_I, (float level, float* pSrcDst, int len, int gtFlag))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThresh_64f,
           (double level, const double* pSrc, double* pDst, int len, int gtFlag))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThresh_64f_I, (double level, double* pSrcDst, int len, int gtFlag))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThresh_16s,
           (int16_t level, const int16_t* pSrc, int16_t* pDst, int len, int gtFlag))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshold_LT_32s,
           (const int32_t* pSrc, int32_t* pDst, int len, int32_t level))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshold_GT_32s,
           (const int32_t* pSrc, int32_t* pDst, int len, int32_t level))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshold_LT_32s_I, (int32_t* pSrcDst, int len, int32_t level))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshold_GT_32s_I, (int32_t* pSrcDst, int len, int32_t level))

/* Absolute-value thresholds, meant for a level of 0 or more. GTAbs: with
 * n = 0 - level in the element type, max(min(x, level), n): magnitudes above
 * the level become the level with the element's sign, a NaN becomes +level.
 * LTAbs: magnitudes below the level become the level with the element's sign
 * (floats: max(|x|, level) with x's sign bit, so -0.0 gives -level and a NaN
 * the level with its sign; integers: max(x, level) for x >= 0, min(x, n)
 * below, so the type's minimum stays). A negative level gives what these
 * formulas give: GTAbs writes -level (integers: 0 - level, wrapped)
 * everywhere; LTAbs leaves every element but a NaN unchanged, except that
 * the integer kernels with the type's minimum as level turn every negative
 * element into that minimum. */
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshold_GTAbs_16s,
           (const int16_t* pSrc, int16_t* pDst, int len, int16_t level))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshold_LTAbs_16s,
           (const int16_t* pSrc, int16_t* pDst, int len, int16_t level))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshold_GTAbs_32s,
           (const int32_t* pSrc, int32_t* pDst, int len, int32_t level))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshold_LTAbs_32s,
           (const int32_t* pSrc, int32_t* pDst, int len, int32_t level))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownkzrsThreshold_GTAbs_32f,
           (const float* pSrc, float* pDst, int len, const float* pLevel))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownkzrsThreshold_LTAbs_32f,
           (const float* pSrc, float* pDst, int len, const float* pLevel))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownkzrsThreshold_GTAbs_64f,
           (const double* pSrc, double* pDst, int len, const double* pLevel))
KZR_BUILDS(1, 0, 1, 1, 0, void, ownkzrsThreshold_LTAbs_64f,
           (const double* pSrc, double* pDst, int len, const double* pLevel))

/* Complex magnitude thresholds. Decisions compare the squared magnitude s
 * (re*re + im*im: exact for 16sc, rounded in the element's precision for
 * 32fc and 64fc) with t = level*level. Value thresholds: LT replaces an
 * element by value when s < t, GT when s > t; a NaN s (or a NaN level)
 * counts as above the level (GT replaces the element, LT keeps it), except
 * in the j2 64fc kernels, which count it as below (LT replaces it, GT keeps
 * it). Only the level's square is used, so a negative level acts as its
 * magnitude. */
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshLTValue_16sc,
           (const KzrComplex16s* pSrc, KzrComplex16s* pDst, int len, int16_t level, KzrComplex16s value))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValue_16sc,
           (const KzrComplex16s* pSrc, KzrComplex16s* pDst, int len, int16_t level, KzrComplex16s value))
KZR_BUILDS(0, 0, 1, 1, 1, void, ownkzrsThreshLTValue_32fc,
           (const KzrComplex32f* pSrc, KzrComplex32f* pDst, int len, float level, KzrComplex32f value))
KZR_BUILDS(0, 0, 1, 1, 1, void, ownkzrsThreshGTValue_32fc,
           (const KzrComplex32f* pSrc, KzrComplex32f* pDst, int len, float level, KzrComplex32f value))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshLTValue_64fc,
           (const KzrComplex64f* pSrc, KzrComplex64f* pDst, int len, double level, KzrComplex64f value))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValue_64fc,
           (const KzrComplex64f* pSrc, KzrComplex64f* pDst, int len, double level, KzrComplex64f value))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshLTValue_64fc_I,
           (KzrComplex64f* pSrcDst, int len, double level, KzrComplex64f value))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThreshGTValue_64fc_I,
           (KzrComplex64f* pSrcDst, int len, double level, KzrComplex64f value))
/* Level thresholds: an element beyond the level (upper: s > t; lower:
 * s < t) is scaled onto the circle of radius level, keeping its phase (also
 * when its squared magnitude overflows); a zero element under the lower
 * threshold becomes (level, +0.0). Other elements, and elements with a NaN
 * or infinite part, are stored unchanged, bit for bit; a NaN level changes
 * nothing.
 * 16sc: factor sqrt(t/s) in double, components rounded toward zero (upper)
 * or away from zero (lower) and saturated to 32767 in magnitude. 64fc: the
 * factor sqrt(t/s); 32fc: level/sqrt(s) from the reciprocal square-root
 * estimate and one Newton-Raphson step (within a few units in the last
 * place). gtFlag: the 32fc kernels take 1 as the upper threshold and every
 * other value as the lower one; the 16sc and 64fc kernels take 0 as the
 * lower threshold and every other value as the upper one. A negative level
 * gives what the formulas give: the same circle as its magnitude for 16sc and
 * 64fc, the opposite phase for scaled 32fc elements, and (level, 0) for zero
 * elements. */
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThresh_16sc_ASM,
           (int16_t level, const KzrComplex16s* pSrc, KzrComplex16s* pDst, int len, int gtFlag))
KZR_BUILDS(0, 0, 1, 1, 1, void, ownkzrsThresh_32fcJ1,
           (float level, const KzrComplex32f* pSrc, KzrComplex32f* pDst, int len, int gtFlag))
KZR_BUILDS(0, 0, 1, 1, 1, void, ownkzrsThresh_32fc_IJ1,
           (float level, KzrComplex32f* pSrcDst, int len, int gtFlag))
KZR_BUILDS(1, 0, 1, 1, 1, void, ownkzrsThresh_64fc_ASM,
           (double level, const KzrComplex64f* pSrc, KzrComplex64f* pDst, int len, int gtFlag))

/* KZR-SECTION-END: further conversions; level and magnitude thresholds */

/* ------------------------------------------------------------------------ */
/* One-dimensional FFT and linear convolution                               */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: 1-D FFT and linear convolution */
/* Records of the 1-D transforms of 2^order points: complex (orders 0..28) and
 * real (orders 0..29). Opaque; built in caller memory by Init (sizes from
 * GetSize) or allocated by InitAlloc and released by Free. A record holds
 * pointers into itself and cannot be moved or copied. */
typedef struct KzrFftComplexSpec KzrFftComplexSpec;
typedef struct KzrFftRealSpec KzrFftRealSpec;
/* Scaling choice: forward by 1/N, inverse by 1/N, both by 1/sqrt(N), none. */
typedef int32_t KzrFftFlag;
enum {
    kzrFftScaleFwd = 1,
    kzrFftScaleInv = 2,
    kzrFftScaleSqrtBoth = 4,
    kzrFftScaleNone = 8
};

/* Record sizes and lifecycle. GetSize tests the order (0..30) before the
 * pointers, then the flag, then the kind's limit; Init the result pointer,
 * the order, the record memory, the flag, then (orders above 10) the
 * initialisation memory. An order whose transform path this library does not
 * run yet gives kzrStsFftOrderErr. */
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTGetSize_C_32fc,
               (int order, KzrFftFlag flag, KzrAlgorithmHint hint, int* pSpecSize, int* pInitSize,
                int* pWorkSize))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTGetSize_R_32f,
               (int order, KzrFftFlag flag, KzrAlgorithmHint hint, int* pSpecSize, int* pInitSize,
                int* pWorkSize))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTInit_C_32fc,
               (KzrFftComplexSpec** ppSpec, int order, KzrFftFlag flag, KzrAlgorithmHint hint,
                uint8_t* pSpecMem, uint8_t* pInitMem))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTInit_R_32f,
               (KzrFftRealSpec** ppSpec, int order, KzrFftFlag flag, KzrAlgorithmHint hint,
                uint8_t* pSpecMem, uint8_t* pInitMem))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTInitAlloc_C_32fc,
               (KzrFftComplexSpec** ppSpec, int order, KzrFftFlag flag, KzrAlgorithmHint hint))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTInitAlloc_R_32f,
               (KzrFftRealSpec** ppSpec, int order, KzrFftFlag flag, KzrAlgorithmHint hint))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTFree_C_32fc, (KzrFftComplexSpec* pSpec))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTFree_R_32f, (KzrFftRealSpec* pSpec))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTGetBufSize_C_32fc, (const KzrFftComplexSpec* pSpec, int* pSize))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTGetBufSize_R_32f, (const KzrFftRealSpec* pSpec, int* pSize))

/* Transforms: forward X[k] = sum x[n] e^(-2 pi i kn/N), inverse with +, each
 * scaled as the record says. The record and its identity are tested before
 * the data pointers. pSrc may equal pDst; pBuffer may be null (the transform
 * then allocates what it needs) or hold GetBufSize bytes at any alignment.
 * Pack: R0, R1, I1, ..., R(N/2-1), I(N/2-1), R(N/2). Perm: R0, R(N/2), R1,
 * I1, ..., R(N/2-1), I(N/2-1). */
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTFwd_CToC_32fc,
               (const KzrComplex32f* pSrc, KzrComplex32f* pDst, const KzrFftComplexSpec* pSpec,
                uint8_t* pBuffer))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTInv_CToC_32fc,
               (const KzrComplex32f* pSrc, KzrComplex32f* pDst, const KzrFftComplexSpec* pSpec,
                uint8_t* pBuffer))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTFwd_RToPack_32f,
               (const float* pSrc, float* pDst, const KzrFftRealSpec* pSpec, uint8_t* pBuffer))
KZR_ALL_BUILDS(KzrStatusCode, kzrsFFTInv_PackToR_32f,
               (const float* pSrc, float* pDst, const KzrFftRealSpec* pSpec, uint8_t* pBuffer))
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzrsFFTFwd_RToPerm_32f,
           (const float* pSrc, float* pDst, const KzrFftRealSpec* pSpec, uint8_t* pBuffer))
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzrsFFTInv_PermToR_32f,
           (const float* pSrc, float* pDst, const KzrFftRealSpec* pSpec, uint8_t* pBuffer))

/* Element-wise product of two Perm spectra of len floats, in place:
 * null pointers, then len < 1. */
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzrsMulPerm_32f_I, (const float* pSrc, float* pSrcDst, int len))
/* Complex products b = a*b (Mpy2) and c = a*b (Mpy3), re = ar*br - ai*bi,
 * im = ai*br + ar*bi. Unchecked; n <= 0 writes nothing. */
KZR_BUILDS(1, 1, 0, 1, 1, void, ownps_Mpy2_32fc, (const KzrComplex32f* a, KzrComplex32f* b, int n))
KZR_BUILDS(1, 1, 0, 1, 1, void, ownps_Mpy3_32fc,
           (const KzrComplex32f* a, const KzrComplex32f* b, KzrComplex32f* c, int n))
KZR_BUILDS(0, 1, 0, 1, 1, void, ownps_Mpy2_64fc, (const KzrComplex64f* a, KzrComplex64f* b, int n))
KZR_BUILDS(0, 1, 0, 1, 1, void, ownps_Mpy3_64fc,
           (const KzrComplex64f* a, const KzrComplex64f* b, KzrComplex64f* c, int n))

/* The 257-float quarter-wave table sin(2 pi j / 1024), j = 0..256. */
KZRAPI extern const float fft_fix_twiddle_table_32f[257];

/* Table builders (unchecked): each writes its table at dst and returns the
 * address just past it rounded up to 32 bytes. src is a quarter-wave sine
 * table of base order baseOrder (the fixed table with 10, or a base table). */
KZR_ALL_BUILDS(float*, kzrs_initTabTwdBase_32f, (int order, float* dst))
KZR_ALL_BUILDS(int32_t*, kzrs_initTabBitRevNorm, (int order, int32_t* dst))
KZR_ALL_BUILDS(int32_t*, kzrs_initTabBitRev, (int order, int32_t* dst))
KZR_ALL_BUILDS(int32_t*, kzrs_initTabBitRevLarge, (int order, int tileOrder, int32_t* dst))
KZR_ALL_BUILDS(KzrComplex32f*, kzrs_initTabTwd_L1_32f,
               (int order, const float* src, int baseOrder, KzrComplex32f* dst))
KZR_ALL_BUILDS(KzrComplex32f*, kzrs_initTabTwdRealRec_32f,
               (int order, const float* src, int baseOrder, KzrComplex32f* dst))
KZR_ALL_BUILDS(KzrComplex32f*, kzrs_initTabTwdCcsRec_32f,
               (int order, const float* src, int baseOrder, KzrComplex32f* dst))
/* Table, initialisation and work bytes of the large-order and the
 * two-thread paths of a complex order. */
KZR_ALL_BUILDS(void, kzrs_getSizesTwd_Large_32f, (int order, int* pTwdBytes, int* pInitBytes, int* pWorkBytes))
KZR_BUILDS(0, 1, 0, 1, 0, void, kzrs_getSizesTwd_MT_32f, (int order, int* pTwdBytes, int* pInitBytes, int* pWorkBytes))

/* Radix-4 cores (unchecked, unscaled; len a power of two). In-cache cores:
 * pSrc in natural order (read through the record's bit-reversal table) to
 * pDst in natural order, pSrc == pDst allowed; pBuffer holds len points of
 * scratch, 32-byte aligned in the j7 build, 16 elsewhere (used when pDst is
 * pSrc or not so aligned). In-place cores: pSrcDst already in bit-reversed
 * order; lastStage 1 leaves interleaved values, any other value the split
 * block layout (each run of 8 points, 4 outside j7, as its real parts then
 * its imaginary parts); pBuffer is used when pSrcDst is not aligned. */
KZR_ALL_BUILDS(void, kzrs_cRadix4FwdNorm_32fc,
               (const KzrComplex32f* pSrc, KzrComplex32f* pDst, int len, const float* pTwd,
                const int32_t* pBitRev, KzrComplex32f* pBuffer))
KZR_ALL_BUILDS(void, kzrs_cRadix4InvNorm_32fc,
               (const KzrComplex32f* pSrc, KzrComplex32f* pDst, int len, const float* pTwd,
                const int32_t* pBitRev, KzrComplex32f* pBuffer))
KZR_ALL_BUILDS(void, kzrs_cRadix4Fwd_32fc,
               (KzrComplex32f* pSrcDst, int len, const float* pTwd, KzrComplex32f* pBuffer, int lastStage))
KZR_ALL_BUILDS(void, kzrs_cRadix4Inv_32fc,
               (KzrComplex32f* pSrcDst, int len, const float* pTwd, KzrComplex32f* pBuffer, int lastStage))

/* Large-order path of complex orders from 19 (j7), 18 (j6, j4) or 16 (j5,
 * j2) to 28 (unchecked): pSpec is the record (complex, or real for its
 * half-length transform), pWork a 32-byte aligned block of its work bytes,
 * pDst equal to pSrc or not overlapping it; scaled as the record says. Its
 * table builder writes at the table area (record word 9) and returns the end
 * of its tables; pInitRest is not used. The pieces (unchecked): the gather of
 * rows x cols points (row r at pSrc + r * stride) into one contiguous block
 * and its scatter back (interleave 1: from the split block layout of 8 points
 * in j7, 4 elsewhere, to interleaved points); one radix-4 factor pass over
 * count groups of 4 len points of a gathered block, with its twiddles from a
 * level table; and (not j7) the planar gather and scatter between two float
 * arrays and the split-4 layout. */
KZR_ALL_BUILDS(void, kzrs_cFftFwd_Large_32fc,
               (const void* pSpec, const KzrComplex32f* pSrc, KzrComplex32f* pDst, int order, uint8_t* pWork))
KZR_ALL_BUILDS(void, kzrs_cFftInv_Large_32fc,
               (const void* pSpec, const KzrComplex32f* pSrc, KzrComplex32f* pDst, int order, uint8_t* pWork))
KZR_ALL_BUILDS(uint8_t*, kzrs_initTabTwd_Large_32f,
               (void* pSpec, int order, const float* pBase, int baseOrder, uint8_t* pMem, uint8_t* pInitRest))
KZR_ALL_BUILDS(void, kzrs_cFft_BlkMerge_32fc,
               (const KzrComplex32f* pSrc, KzrComplex32f* pDst, int stride, int rows, int cols))
KZR_ALL_BUILDS(void, kzrs_cFft_BlkSplit_32fc,
               (KzrComplex32f* pDst, const KzrComplex32f* pSrc, int stride, int rows, int cols, int interleave))
KZR_ALL_BUILDS(void, kzrs_cFftFwd_Fact4_32fc,
               (float* pData, const float* pUnused, int len, int count, const float* pTwd))
KZR_ALL_BUILDS(void, kzrs_cFftInv_Fact4_32fc,
               (float* pData, const float* pUnused, int len, int count, const float* pTwd))
KZR_BUILDS(1, 1, 1, 1, 0, void, kzrs_crFft_BlkMerge_32f,
           (const float* pRe, const float* pIm, float* pDst, int stride, int rows, int cols))
KZR_BUILDS(1, 1, 1, 1, 0, void, kzrs_crFft_BlkSplit_32f,
           (float* pRe, float* pIm, const float* pSrc, int stride, int rows, int cols))

/* Bit-reversal permutations of len = 2^n elements (unchecked): element k goes
 * to the position with the n low bits of k reversed; values move bit for bit.
 * 1: in place; 2: out of place (no overlap). S, C, D, Z (float, complex
 * float, double, complex double) take the plain table (kzrs_initTabBitRevNorm);
 * _4, _8 (4- and 8-byte elements) and the block forms _Blk take the pair list
 * (kzrs_initTabBitRev). */
KZR_ALL_BUILDS(void, kzrs_BitRev1_4, (void* pSrcDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_BitRev1_8, (void* pSrcDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_BitRev2_4, (const void* pSrc, void* pDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_BitRev2_8, (const void* pSrc, void* pDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_BitRev1_S, (float* pSrcDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_BitRev1_C, (KzrComplex32f* pSrcDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_BitRev1_D, (double* pSrcDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_BitRev1_Z, (KzrComplex64f* pSrcDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_BitRev2_S, (const float* pSrc, float* pDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_BitRev2_C, (const KzrComplex32f* pSrc, KzrComplex32f* pDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_BitRev2_D, (const double* pSrc, double* pDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_BitRev2_Z, (const KzrComplex64f* pSrc, KzrComplex64f* pDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_sBitRev1_Blk, (float* pSrcDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_cBitRev1_Blk, (KzrComplex32f* pSrcDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_dBitRev1_Blk, (double* pSrcDst, int len, const int32_t* pTable))
KZR_ALL_BUILDS(void, kzrs_zBitRev1_Blk, (KzrComplex64f* pSrcDst, int len, const int32_t* pTable))

/* Two-thread path of complex orders 13 to 17 (j6, j4; unchecked): pSpec is
 * the record (complex or real), pWork a 32-byte aligned block of its work
 * bytes; scaled as the record says. Its table builder writes at the table
 * area (record word 9) and returns the end of its tables. The quarter core
 * transforms the q-point sub-sequences pSrc[4j] and pSrc[4j + 1] into
 * pDst[0..q) and pDst[q..2q) in the split block layout of 4 points (the
 * planar form reads pSrcRe and pSrcIm); the final pass combines four such
 * quarter spectra, stride points apart, over count columns (a multiple of
 * 4) into interleaved (or planar) values. */
KZR_BUILDS(0, 1, 0, 1, 0, void, kzrs_cFftFwd_MT_32fc,
           (const void* pSpec, const KzrComplex32f* pSrc, KzrComplex32f* pDst, int order, uint8_t* pWork))
KZR_BUILDS(0, 1, 0, 1, 0, void, kzrs_cFftInv_MT_32fc,
           (const void* pSpec, const KzrComplex32f* pSrc, KzrComplex32f* pDst, int order, uint8_t* pWork))
KZR_BUILDS(0, 1, 0, 1, 0, uint8_t*, kzrs_initTabTwd_MT_32f,
           (void* pSpec, int order, const float* pBase, int baseOrder, uint8_t* pMem))
#define KZR_FFT_MT_(dir)                                                                                \
    KZR_BUILDS(0, 1, 1, 1, 0, void, kzrs_cFft##dir##_CoreMT_32fc,                                       \
               (const KzrComplex32f* pSrc, KzrComplex32f* pDst, int q, const float* pTwd,              \
                const int32_t* pBitRev, KzrComplex32f* pScratch))                                      \
    KZR_BUILDS(0, 1, 1, 1, 0, void, kzrs_crFft##dir##_CoreMT_32f,                                       \
               (const float* pSrcRe, const float* pSrcIm, KzrComplex32f* pDst, int q, const float* pTwd, \
                const int32_t* pBitRev))                                                               \
    KZR_BUILDS(0, 1, 1, 1, 0, void, kzrs_cFft##dir##_Fact4_Last_32fc,                                   \
               (KzrComplex32f* pSrc, KzrComplex32f* pDst, int stride, int count, const float* pTwd))    \
    KZR_BUILDS(0, 1, 1, 1, 0, void, kzrs_crFft##dir##_Fact4_Last_32f,                                   \
               (KzrComplex32f* pSrc, float* pDstRe, float* pDstIm, int stride, int count, const float* pTwd))
KZR_FFT_MT_(Fwd)
KZR_FFT_MT_(Inv)
#undef KZR_FFT_MT_

/* Real-signal recombination of a half-length complex spectrum of M points
 * (unchecked; M a power of two): forward in place, inverse from src to dst
 * (which may be the same array). The direction argument is not read. */
KZR_ALL_BUILDS(void, kzrs_cRealRecombine_32f,
               (KzrComplex32f* data, int M, int direction, const KzrComplex32f* table))
KZR_ALL_BUILDS(void, kzrs_cCcsRecombine_32f,
               (const KzrComplex32f* src, KzrComplex32f* dst, int M, int direction,
                const KzrComplex32f* table))

/* Straight-line transforms of 2^k points (unchecked): (src, dst) or, scaled,
 * (src, dst, factor); src and dst are the same array or do not overlap. The
 * complex 1- and 2-point kernels serve both directions; so do the real 1- and
 * 2-point ones. Real forward kernels write Perm, real inverse ones read it. */
#define KZR_FFT_CK_ (const KzrComplex32f* pSrc, KzrComplex32f* pDst)
#define KZR_FFT_CKS_ (const KzrComplex32f* pSrc, KzrComplex32f* pDst, float factor)
#define KZR_FFT_RK_ (const float* pSrc, float* pDst)
#define KZR_FFT_RKS_ (const float* pSrc, float* pDst, float factor)
#define KZR_FFT_SMALL_(f64, n)                                                 \
    KZR_BUILDS(f64, f64, f64, f64, 1, void, kzrs_cFFTfwd_##n##_32fc, KZR_FFT_CK_)       \
    KZR_BUILDS(f64, f64, f64, f64, 1, void, kzrs_cFFTinv_##n##_32fc, KZR_FFT_CK_)       \
    KZR_BUILDS(f64, f64, f64, f64, 1, void, kzrs_cFFTfwd_##n##_scale_32fc, KZR_FFT_CKS_) \
    KZR_BUILDS(f64, f64, f64, f64, 1, void, kzrs_cFFTinv_##n##_scale_32fc, KZR_FFT_CKS_)
#define KZR_FFT_SMALL_REAL_(n)                                                 \
    KZR_ALL_BUILDS(void, kzrs_rFFTfwd_##n##_32f, KZR_FFT_RK_)                   \
    KZR_ALL_BUILDS(void, kzrs_rFFTinv_##n##_32f, KZR_FFT_RK_)                   \
    KZR_ALL_BUILDS(void, kzrs_rFFTfwd_##n##_scale_32f, KZR_FFT_RKS_)            \
    KZR_ALL_BUILDS(void, kzrs_rFFTinv_##n##_scale_32f, KZR_FFT_RKS_)
KZR_ALL_BUILDS(void, kzrs_cFFT_1_32fc, KZR_FFT_CK_)
KZR_ALL_BUILDS(void, kzrs_cFFT_1_scale_32fc, KZR_FFT_CKS_)
KZR_ALL_BUILDS(void, kzrs_cFFT_2_32fc, KZR_FFT_CK_)
KZR_ALL_BUILDS(void, kzrs_cFFT_2_scale_32fc, KZR_FFT_CKS_)
KZR_FFT_SMALL_(1, 4)
KZR_FFT_SMALL_(1, 8)
KZR_FFT_SMALL_(1, 16)
KZR_FFT_SMALL_(1, 32)
KZR_FFT_SMALL_(0, 64)
KZR_ALL_BUILDS(void, kzrs_rFFT_1_32f, KZR_FFT_RK_)
KZR_ALL_BUILDS(void, kzrs_rFFT_1_scale_32f, KZR_FFT_RKS_)
KZR_ALL_BUILDS(void, kzrs_rFFT_2_32f, KZR_FFT_RK_)
KZR_ALL_BUILDS(void, kzrs_rFFT_2_scale_32f, KZR_FFT_RKS_)
KZR_FFT_SMALL_REAL_(4)
KZR_FFT_SMALL_REAL_(8)
KZR_FFT_SMALL_REAL_(16)
KZR_FFT_SMALL_REAL_(32)
#undef KZR_FFT_SMALL_
#undef KZR_FFT_SMALL_REAL_
#undef KZR_FFT_CK_
#undef KZR_FFT_CKS_
#undef KZR_FFT_RK_
#undef KZR_FFT_RKS_

/* Linear convolution: dst[i] = sum of src1[j] src2[i - j], i = 0 .. len1 + len2 - 2
 * (dst holds len1 + len2 - 1 floats and overlaps neither input). Null
 * pointers, then lengths below 1; an FFT method returns the status of its
 * record, kzrStsMemAllocErr, or kzrStsSizeErr when its scratch exceeds what
 * one allocation can hold. */
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzrsConv_32f,
           (const float* pSrc1, int len1, const float* pSrc2, int len2, float* pDst))
KZR_DISPATCHED(KzrStatusCode, kzrsConv_32f,
               (const float* pSrc1, int len1, const float* pSrc2, int len2, float* pDst))
/* Direct kernels (unchecked; lengths of at least 1): add the full linear
 * convolution of x and h into y[0 .. xLen + hLen - 2]; y overlaps neither.
 * The AVX parts add the rising outputs (taps 0 .. n, x and h of m values),
 * count outputs with all hLen taps, and the falling outputs of an m + 1 tap
 * filter (x: the last m signal values). */
KZR_BUILDS(1, 1, 0, 1, 1, void, ownConv_32f, (const float* x, int xLen, const float* h, int hLen, float* y))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownconvLTriangle_32f, (const float* x, const float* h, float* y, int m))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownconvFilter_32f,
           (const float* x, const float* h, float* y, int count, int hLen))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownconvRTriangle_32f, (const float* x, const float* h, float* y, int m))
KZR_BUILDS(1, 0, 0, 0, 0, void, ownConv_64f, (const double* x, int xLen, const double* h, int hLen, double* y))
/* Cyclic convolutions c[n] = sum of a[k] b[(n - k) mod N] (unchecked); the
 * 16-bit one scales by 2^-scaleFactor and saturates. */
KZR_BUILDS(1, 0, 0, 0, 0, void, ownConvCyclic8x8_32f, (const float* a, const float* b, float* c))
KZR_BUILDS(1, 0, 0, 0, 0, void, ownConvCyclic4x4_32f32fc,
           (const float* a, const KzrComplex32f* b, KzrComplex32f* c))
KZR_BUILDS(1, 0, 0, 0, 0, void, ownConvCyclic8x8_16s_Sfs,
           (const int16_t* a, const int16_t* b, int16_t* c, int scaleFactor))

/* Planar radix-4 cores (j2, j4, j5, j6; unchecked, unscaled; len a power of
 * two): the transforms of kzrs_cRadix4*_32fc on points held as real parts and
 * imaginary parts in two float arrays, the same values bit for bit (the
 * in-place cores those of lastStage 1). In-cache cores: pSrcRe/pSrcIm in
 * natural order to pDstRe/pDstIm, which are the source arrays or disjoint
 * from them, len >= 8. In-place cores: pRe/pIm in bit-reversed order,
 * replaced by the transform in natural order, len >= 32. pBuffer: 2 len
 * floats of scratch, 16-byte aligned, written on every call but len 8. */
#define KZR_FFT_PLANAR_(dir)                                                                              \
    KZR_BUILDS(1, 1, 1, 1, 0, void, kzrs_crRadix4##dir##Norm_32f,                                         \
               (const float* pSrcRe, const float* pSrcIm, float* pDstRe, float* pDstIm, int len,          \
                const float* pTwd, const int32_t* pBitRev, float* pBuffer))                               \
    KZR_BUILDS(1, 1, 1, 1, 0, void, kzrs_crRadix4##dir##_32f,                                             \
               (float* pRe, float* pIm, int len, const float* pTwd, float* pBuffer))
KZR_FFT_PLANAR_(Fwd)
KZR_FFT_PLANAR_(Inv)
#undef KZR_FFT_PLANAR_

/* KZR-SECTION-END: 1-D FFT and linear convolution */

/* ------------------------------------------------------------------------ */
/* Image copy, fill, borders, transpose, add and conversions                */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: image utilities and conversions */
/* Image operands: pointer to the first pixel of the region, step in bytes
 * between row starts, region size in pixels.  Checked entries test null
 * pointers first, then sizes below 1 (the borders: steps before sizes; the
 * conversions: sizes before steps). */

/* Copy, fill and zero-padded copy of float regions (bit for bit). */
KZR_ALL_BUILDS(KzrStatusCode, kzriCopy_32f_C1R,
               (const float* pSrc, int srcStep, float* pDst, int dstStep, KzrRoiSize roiSize))
KZR_DISPATCHED(KzrStatusCode, kzriCopy_32f_C1R,
               (const float* pSrc, int srcStep, float* pDst, int dstStep, KzrRoiSize roiSize))
KZR_ALL_BUILDS(KzrStatusCode, kzriSet_32f_C1R, (float value, float* pDst, int dstStep, KzrRoiSize roiSize))
/* The srcRoi region into the top-left corner of a dense dstRoi block (rows
 * 4 * dstRoi.width bytes apart), zeros elsewhere; dstRoi covers srcRoi. */
KZR_ALL_BUILDS(void, owniClipRectZeroTail_32f_C1R,
               (const float* pSrc, int srcStep, KzrRoiSize srcRoi, float* pDst, KzrRoiSize dstRoi))
/* Byte-region copy engine (unchecked). */
KZR_BUILDS(0, 1, 1, 1, 1, void, owniCopy8uas,
           (const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, int widthBytes, int height))

/* Row copy and fill kernels (unchecked; len of at least 1). Fills read
 * their pixel repeated from pPattern: 32 bytes of it, 64 for the C3 forms;
 * len counts bytes, a whole number of pixels. nonTemporal nonzero selects
 * streaming stores for the bulk of the row. */
KZR_ALL_BUILDS(void, owniCopy_8u_C1_J2, (const uint8_t* pSrc, uint8_t* pDst, int len, int nonTemporal))
KZR_ALL_BUILDS(void, owniSet_8u_C1_J2, (const uint8_t* pPattern, uint8_t* pDst, int len, int nonTemporal))
KZR_ALL_BUILDS(void, owniSet_8u_C3_J2, (const uint8_t* pPattern, uint8_t* pDst, int len, int nonTemporal))
KZR_ALL_BUILDS(void, owniSet_8u_C4_J2, (const uint8_t* pPattern, uint8_t* pDst, int len, int nonTemporal))
KZR_ALL_BUILDS(void, owniSet_16s_C1_J2, (const int16_t* pPattern, int16_t* pDst, int len, int nonTemporal))
KZR_ALL_BUILDS(void, owniSet_16s_C3_J2, (const int16_t* pPattern, int16_t* pDst, int len, int nonTemporal))
KZR_ALL_BUILDS(void, owniSet_16s_C4_J2, (const int16_t* pPattern, int16_t* pDst, int len, int nonTemporal))
KZR_ALL_BUILDS(void, owniSet_32f_C3_J2, (const float* pPattern, float* pDst, int len, int nonTemporal))
KZR_ALL_BUILDS(void, owniSet_32f_C4_J2, (const float* pPattern, float* pDst, int len, int nonTemporal))
/* Alpha-keeping copies (len: elements, a multiple of 4), channel insert
 * dst[4i] = src[i] and extract dst[i] = src[4i] (len: pixels). */
KZR_ALL_BUILDS(void, owniCopy8u_AC4_J2, (const uint8_t* pSrc, uint8_t* pDst, int len))
KZR_ALL_BUILDS(void, owniCopy16s_AC4_J2, (const int16_t* pSrc, int16_t* pDst, int len))
KZR_ALL_BUILDS(void, owniCopy8u_C1C4_J2, (const uint8_t* pSrc, uint8_t* pDst, int len))
KZR_ALL_BUILDS(void, owniCopy8u_C4C1_J2, (const uint8_t* pSrc, uint8_t* pDst, int len))
/* Masked copies and fills: pixel i (of len) is written only when pMask[i]
 * is nonzero. The fills read one pixel from pPattern. */
KZR_ALL_BUILDS(void, owniCopy_8u_C1M_J2, (const uint8_t* pSrc, uint8_t* pDst, int len, const uint8_t* pMask))
KZR_ALL_BUILDS(void, owniCopy_8u_C3M_J2, (const uint8_t* pSrc, uint8_t* pDst, int len, const uint8_t* pMask))
KZR_ALL_BUILDS(void, owniSet_8u_C1M_J2, (const uint8_t* pPattern, uint8_t* pDst, int len, const uint8_t* pMask))
KZR_ALL_BUILDS(void, owniSet_8u_C3M_J2, (const uint8_t* pPattern, uint8_t* pDst, int len, const uint8_t* pMask))
KZR_BUILDS(1, 0, 0, 0, 0, void, owniCopy_16s_C1M_J2, (const int16_t* pSrc, int16_t* pDst, int len, const uint8_t* pMask))
KZR_BUILDS(1, 0, 0, 0, 0, void, owniCopy_16s_C3M_J2, (const int16_t* pSrc, int16_t* pDst, int len, const uint8_t* pMask))
KZR_BUILDS(1, 0, 0, 0, 0, void, owniSet_16s_C1M_J2,
           (const int16_t* pPattern, int16_t* pDst, int len, const uint8_t* pMask))
KZR_BUILDS(1, 0, 0, 0, 0, void, owniSet_16s_C3M_J2,
           (const int16_t* pPattern, int16_t* pDst, int len, const uint8_t* pMask))
KZR_BUILDS(1, 0, 0, 0, 0, void, owniCopy_32f_C1M_J2, (const float* pSrc, float* pDst, int len, const uint8_t* pMask))
KZR_BUILDS(1, 0, 0, 0, 0, void, owniCopy_32f_C3M_J2, (const float* pSrc, float* pDst, int len, const uint8_t* pMask))
KZR_BUILDS(1, 0, 0, 0, 0, void, owniSet_32f_C1M_J2, (const float* pValue, float* pDst, int len, const uint8_t* pMask))
KZR_BUILDS(1, 0, 0, 0, 0, void, owniSet_32f_C3M_J2,
           (const float* pPattern, float* pDst, int len, const uint8_t* pMask))

/* Constant and wrapped borders: the source into the destination at
 * (leftBorderWidth, topBorderHeight), the rest of the destination filled
 * with the value or by periodic repetition of the source. */
#define KZR_WRAP_ARGS_(T)                                                      \
    (const T* pSrc, int srcStep, KzrRoiSize srcRoi, T* pDst, int dstStep,      \
     KzrRoiSize dstRoi, int topBorderHeight, int leftBorderWidth)
#define KZR_CONST_ARGS_(T)                                                     \
    (const T* pSrc, int srcStep, KzrRoiSize srcRoi, T* pDst, int dstStep,      \
     KzrRoiSize dstRoi, int topBorderHeight, int leftBorderWidth, T value)
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzriCopyConstBorder_32s_C1R, KZR_CONST_ARGS_(int32_t))
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzriCopyConstBorder_32f_C1R, KZR_CONST_ARGS_(float))
KZR_DISPATCHED(KzrStatusCode, kzriCopyConstBorder_32f_C1R, KZR_CONST_ARGS_(float))
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzriCopyWrapBorder_32s_C1R, KZR_WRAP_ARGS_(int32_t))
KZR_BUILDS(1, 0, 1, 1, 1, KzrStatusCode, kzriCopyWrapBorder_32f_C1R, KZR_WRAP_ARGS_(float))
KZR_DISPATCHED(KzrStatusCode, kzriCopyWrapBorder_32f_C1R, KZR_WRAP_ARGS_(float))
#undef KZR_WRAP_ARGS_
#undef KZR_CONST_ARGS_

/* Transpose: destination row x, column y = source row y, column x. */
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzriTranspose_32s_C1R,
           (const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep, KzrRoiSize roiSize))
KZR_BUILDS(1, 1, 0, 1, 1, KzrStatusCode, kzriTranspose_32f_C1R,
           (const float* pSrc, int srcStep, float* pDst, int dstStep, KzrRoiSize roiSize))
KZR_DISPATCHED(KzrStatusCode, kzriTranspose_32f_C1R,
               (const float* pSrc, int srcStep, float* pDst, int dstStep, KzrRoiSize roiSize))
/* Transpose kernels (unchecked). Steps in elements for the block kernels
 * and the AVX strip kernel, in bytes for the _J2 kernels. The block kernel
 * takes W a multiple of 4, H of 16, and returns a value without meaning. */
KZR_BUILDS(0, 1, 0, 1, 1, void, owniTranspose32s_C1R_gen2t,
           (const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int width, int height))
KZR_BUILDS(0, 1, 0, 1, 1, int, owniTransposeWxH_32sC1,
           (const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int W, int H))
KZR_BUILDS(0, 0, 0, 0, 1, void, owniTranspose_32s_C1R_AVX,
           (const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int W, int H))
KZR_BUILDS(1, 1, 0, 1, 1, void, owniTranspose_32s_C1R_J2,
           (const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int W, int H))
KZR_BUILDS(1, 1, 0, 1, 1, void, owniTranspose_32s_C1R_J2_NT,
           (const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int W, int H))
/* Four-channel transpose (16-byte pixels), and the in-place exchanges of two
 * regions of one image: (row r, column c) from pA with (row c, column r)
 * from pB for every c < W, r < H. */
KZR_BUILDS(1, 1, 0, 1, 1, void, owniTranspose_32s_C4R_J2,
           (const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int W, int H))
KZR_BUILDS(1, 1, 0, 1, 1, void, owniTranspose_32s_C1IR_J2, (int32_t* pA, int32_t* pB, int step, int W, int H))
KZR_BUILDS(1, 1, 0, 1, 1, void, owniTranspose_32s_C4IR_J2, (int32_t* pA, int32_t* pB, int step, int W, int H))

/* In-place add: srcDst += src, one single-precision addition per pixel in
 * the caller's rounding mode. */
KZR_ALL_BUILDS(KzrStatusCode, kzriAdd_32f_C1IR,
               (const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep, KzrRoiSize roiSize))

/* Float-to-integer image conversions: rounding by roundMode (0 toward zero,
 * 1 to nearest even, other values half away from zero), saturation to the
 * destination range, a NaN giving the range's upper end; AC4 keeps the
 * destination's fourth element. MXCSR ends with the caller's rounding
 * control. */
#define KZR_CONVERT_ARGS_(T)                                                   \
    (const float* pSrc, int srcStep, T* pDst, int dstStep, KzrRoiSize roiSize, KzrRoundingMode roundMode)
KZR_BUILDS(1, 1, 1, 1, 0, KzrStatusCode, kzriConvert_32f8u_C1R, KZR_CONVERT_ARGS_(uint8_t))
KZR_ALL_BUILDS(KzrStatusCode, kzriConvert_32f8u_AC4R, KZR_CONVERT_ARGS_(uint8_t))
KZR_BUILDS(1, 1, 1, 1, 0, KzrStatusCode, kzriConvert_32f16u_AC4R, KZR_CONVERT_ARGS_(uint16_t))
KZR_BUILDS(1, 1, 1, 1, 0, KzrStatusCode, kzriConvert_32f16s_AC4R, KZR_CONVERT_ARGS_(int16_t))
#undef KZR_CONVERT_ARGS_

/* Row conversion kernels of the SSE builds (unchecked; len in elements, at
 * least 1; AC4 members: a multiple of 4, the fourth element of every
 * destination pixel kept, the fourth source element ignored). From 32f:
 * clamped to the range (a NaN to its upper end) and converted in the
 * current rounding mode; the finalisers round half away from zero with
 * truncating conversions. Widening members are exact; nt nonzero selects
 * streaming stores for the bulk of the row. */
#define KZR_ROWCVT_(name, S, D) KZR_BUILDS(1, 1, 1, 1, 0, void, name, (const S* pSrc, D* pDst, int len))
#define KZR_ROWCVT_NT_(name, S, D) KZR_BUILDS(1, 1, 1, 1, 0, void, name, (const S* pSrc, D* pDst, int len, int nt))
KZR_ROWCVT_NT_(owniConvert_8u16s_J2, uint8_t, int16_t)
KZR_ROWCVT_NT_(owniConvert_8u32f_J2, uint8_t, float)
KZR_ROWCVT_(owniConvert_8u32f_AC4_J2, uint8_t, float)
KZR_ROWCVT_(owniConvert_32f8u_J2, float, uint8_t)
KZR_ROWCVT_(owniConvert_32f8u_AC4_J2, float, uint8_t)
KZR_ROWCVT_NT_(owniConvert_16s32f_J2, int16_t, float)
KZR_ROWCVT_(owniConvert_16s32f_AC4_J2, int16_t, float)
KZR_ROWCVT_(owniConvert_32f16s_J2, float, int16_t)
KZR_ROWCVT_(owniConvert_32f16s_AC4_J2, float, int16_t)
KZR_ROWCVT_NT_(owniConvert_8s32f_J2, int8_t, float)
KZR_ROWCVT_(owniConvert_8s32f_AC4_J2, int8_t, float)
KZR_ROWCVT_(owniConvert_32f8s_J2, float, int8_t)
KZR_ROWCVT_(owniConvert_32f8s_AC4_J2, float, int8_t)
KZR_ROWCVT_NT_(owniConvert_16u32f_J2, uint16_t, float)
KZR_ROWCVT_(owniConvert_16u32f_AC4_J2, uint16_t, float)
KZR_ROWCVT_(owniConvert_32f16u_J2, float, uint16_t)
KZR_ROWCVT_(owniConvert_32f16u_AC4_J2, float, uint16_t)
KZR_ROWCVT_NT_(owniConvert_8u32s_J2, uint8_t, int32_t)
KZR_ROWCVT_(owniConvert_8u32s_AC4_J2, uint8_t, int32_t)
KZR_ROWCVT_(owniConvert_32s8u_J2, int32_t, uint8_t)
KZR_ROWCVT_(owniConvert_32s8u_AC4_J2, int32_t, uint8_t)
KZR_ROWCVT_NT_(owniConvert_8s32s_J2, int8_t, int32_t)
KZR_ROWCVT_(owniConvert_8s32s_AC4_J2, int8_t, int32_t)
KZR_ROWCVT_(owniConvert_32s8s_J2, int32_t, int8_t)
KZR_ROWCVT_(owniConvert_32s8s_AC4_J2, int32_t, int8_t)
KZR_BUILDS(1, 0, 0, 0, 0, void, owniConvert_16s8u_J2, (const int16_t* pSrc, uint8_t* pDst, int len))
KZR_ROWCVT_(owniConvertFin_32f8u_AC4, float, uint8_t)
KZR_ROWCVT_(owniConvertFin_32f16u_AC4, float, uint16_t)
KZR_ROWCVT_(owniConvertFin_32f16s_AC4, float, int16_t)
KZR_ROWCVT_(owniConvertFin_32f8s_AC4, float, int8_t)
#undef KZR_ROWCVT_
#undef KZR_ROWCVT_NT_
/* The AVX region kernel: rows of width * channels floats (a multiple of 4)
 * to 8u in the current rounding mode, every fourth byte kept. */
KZR_BUILDS(0, 0, 0, 0, 1, void, owniConvert_32f8uA_AVX,
           (const float* pSrc, int srcStep, uint8_t* pDst, int dstStep, int width, int height, int channels))

/* KZR-SECTION-END: image utilities and conversions */

/* ------------------------------------------------------------------------ */
/* Two-dimensional real FFT and packed spectrum product                     */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: 2-D FFT */
/* Record of the 2-D real FFT of W = 2^orderX columns by H = 2^orderY rows:
 * opaque; InitAlloc builds it with its 1-D records (same flag and hint),
 * Free releases them. Orders outside 0..30 are refused first; the 1-D
 * initialisers then refuse what they cannot serve (flag, order). The record
 * is read-only between the two: any number of threads may transform with it
 * at once, each with its own work buffer. From 256 x 256 the record keeps
 * the library thread count of the moment it was made, as the most threads a
 * transform uses (and the work areas its buffer holds). */
typedef struct KzrFft2DRealSpec KzrFft2DRealSpec;
KZR_ALL_BUILDS(KzrStatusCode, kzriFFTInitAlloc_R_32f,
               (KzrFft2DRealSpec** ppSpec, int orderX, int orderY, KzrFftFlag flag, KzrAlgorithmHint hint))
/* Bytes of work buffer a transform needs (the size pointer is tested
 * first). */
KZR_ALL_BUILDS(KzrStatusCode, kzriFFTGetBufSize_R_32f, (const KzrFft2DRealSpec* pSpec, int* pSize))
KZR_ALL_BUILDS(KzrStatusCode, kzriFFTFree_R_32f, (KzrFft2DRealSpec* pSpec))

/* Forward: F(u, v) = sum over x, y of f(x, y) e^(-2 pi i (ux/W + vy/H)),
 * scaled as the record's flag says, stored in the 2-D Pack layout (W x H
 * floats): row 0 and columns 0 and W - 1 hold 1-D Pack spectra (along x,
 * and along y of u = 0 and u = W/2); columns (2k - 1, 2k) hold Re and Im of
 * F(k, v) in every row v. Inverse: a spectrum in that layout back to the
 * real image, with e^(+2 pi i ...). Steps in bytes (at least 1); pSrc may
 * equal pDst with equal steps. pBuffer: GetBufSize bytes at any alignment,
 * or null (the transform then allocates its own). The record and its
 * identity are tested before the data pointers, then the steps. */
#define KZR_FFT2D_ARGS_                                                        \
    (const float* pSrc, int srcStep, float* pDst, int dstStep, const KzrFft2DRealSpec* pSpec, uint8_t* pBuffer)
KZR_ALL_BUILDS(KzrStatusCode, kzriFFTFwd_RToPack_32f_C1R, KZR_FFT2D_ARGS_)
KZR_ALL_BUILDS(KzrStatusCode, kzriFFTInv_PackToR_32f_C1R, KZR_FFT2D_ARGS_)
#undef KZR_FFT2D_ARGS_
/* Column-group moves (unchecked): for rows y < len, the 16 floats at
 * pSrc + y * srcStep bytes become complex values j = 0..7 at
 * pDst[j * len + y] (Merge), and back (Split). */
KZR_ALL_BUILDS(void, kzri_cDftMerge_32fc, (const float* pSrc, int srcStep, KzrComplex32f* pDst, int len))
KZR_ALL_BUILDS(void, kzri_cDftSplit_32fc, (float* pDst, int dstStep, const KzrComplex32f* pSrc, int len))

/* Product of two spectra in the 2-D Pack layout, in place: pSrcDst =
 * pSrc x pSrcDst (the spectrum of the circular convolution), real entries
 * and complex numbers as the layout places them for a roiSize region (any
 * width and height). Null pointers, then steps, then sizes. */
KZR_ALL_BUILDS(KzrStatusCode, kzriMulPack_32f_C1IR,
               (const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep, KzrRoiSize roiSize))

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
/* Valid part of the 2-D linear convolution of two float images: the input
 * that contains the other in both dimensions is the image (W1 x H1), the
 * other the kernel (W2 x H2), and dst(x, y) = sum over r, c of
 * K(c, r) * I(x + W2 - 1 - c, y + H2 - 1 - r) for the (W1 - W2 + 1) x
 * (H1 - H2 + 1) result. Kernels of fewer than 225 taps are filtered
 * directly, results of fewer than 144 pixels add one row filter per kernel
 * row, the rest uses FFT tiles shared among the library's threads; the
 * methods agree to within their rounding. Checks: null pointers (first,
 * second, destination), sizes below 1, steps below 1, a pair where neither
 * input contains the other (size error), then steps below a row of the
 * image, the kernel or the result (step error). A step that is not a whole
 * number of floats acts as the next smaller one. */
#define KZR_SIG_CONVVALID_                                                       \
    (const float* pSrc1, int src1Step, KzrRoiSize src1Size, const float* pSrc2, int src2Step, \
     KzrRoiSize src2Size, float* pDst, int dstStep)
KZR_ALL_BUILDS(KzrStatusCode, kzriConvValid_32f_C1R, KZR_SIG_CONVVALID_)
KZR_DISPATCHED(KzrStatusCode, kzriConvValid_32f_C1R, KZR_SIG_CONVVALID_)
#undef KZR_SIG_CONVVALID_

/* KZR-SECTION-END: valid convolution */

/* ------------------------------------------------------------------------ */
/* Integer 2-D, row and column filters                                      */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: integer filters */
/* Filters of 8-, 16- and 32-bit integer images with float kernels, applied as
 * a true convolution; the frame, checks and steps are those of the float
 * filters above. Results are saturated to the destination range and rounded
 * to the nearest integer, ties by path: the reference loops (and the two-row
 * and three-row methods, through the conversions) to even, the narrow-image
 * path in the current rounding mode, the AVX kernels half away from zero.
 * 8u16s and 8s16s: 8-bit sources, 16s results. */
#define KZR_SIG_I2D_(S, D) (const S* pSrc, int srcStep, D* pDst, int dstStep, KzrRoiSize roiSize, \
                            const float* pKernel, KzrRoiSize kernelSize, KzrAnchor anchor)
#define KZR_SIG_I1D_(T) (const T* pSrc, int srcStep, T* pDst, int dstStep, KzrRoiSize roiSize, \
                         const float* pKernel, int kernelSize, int anchor)
#define KZR_I2D_(tag, S, D)                                                    \
    KZR_ALL_BUILDS(KzrStatusCode, kzriFilter32f_##tag##_C1R, KZR_SIG_I2D_(S, D)) \
    KZR_ALL_BUILDS(KzrStatusCode, kzriFilter32f_##tag##_C3R, KZR_SIG_I2D_(S, D)) \
    KZR_ALL_BUILDS(KzrStatusCode, kzriFilter32f_##tag##_C4R, KZR_SIG_I2D_(S, D))
#define KZR_I1D_(form, tag, T)                                                   \
    KZR_ALL_BUILDS(KzrStatusCode, kzriFilter##form##32f_##tag##_C1R, KZR_SIG_I1D_(T)) \
    KZR_ALL_BUILDS(KzrStatusCode, kzriFilter##form##32f_##tag##_C3R, KZR_SIG_I1D_(T)) \
    KZR_ALL_BUILDS(KzrStatusCode, kzriFilter##form##32f_##tag##_C4R, KZR_SIG_I1D_(T)) \
    KZR_ALL_BUILDS(KzrStatusCode, kzriFilter##form##32f_##tag##_AC4R, KZR_SIG_I1D_(T))
KZR_I2D_(8u, uint8_t, uint8_t)
KZR_ALL_BUILDS(KzrStatusCode, kzriFilter32f_8u_AC4R, KZR_SIG_I2D_(uint8_t, uint8_t))
KZR_I2D_(8u16s, uint8_t, int16_t)
KZR_I2D_(8s16s, int8_t, int16_t)
KZR_I2D_(8s, int8_t, int8_t)
KZR_I2D_(16u, uint16_t, uint16_t)
KZR_ALL_BUILDS(KzrStatusCode, kzriFilter32f_16u_AC4R, KZR_SIG_I2D_(uint16_t, uint16_t))
KZR_I2D_(16s, int16_t, int16_t)
KZR_ALL_BUILDS(KzrStatusCode, kzriFilter32f_16s_AC4R, KZR_SIG_I2D_(int16_t, int16_t))
KZR_I2D_(32s, int32_t, int32_t)
KZR_I1D_(Row, 8u, uint8_t)
KZR_I1D_(Row, 16u, uint16_t)
KZR_I1D_(Row, 16s, int16_t)
KZR_I1D_(Column, 8u, uint8_t)
#undef KZR_I1D_
#undef KZR_I2D_
#undef KZR_SIG_I1D_
#undef KZR_SIG_I2D_

/* Narrow-image AVX path of the one-channel 8u, 16u and 16s 2-D filters, for
 * regions of any width (the filters call it below 8 pixels): the band's
 * source pointer (not the footprint origin), the kernel as passed to the
 * filter, its size and anchor, and a work row of at least width rounded down
 * to 8 floats when width >= 8 (without one such a band takes the reference
 * loop). Rounds in the current rounding mode; returns kzrStsNoErr. Its step
 * kernels take the footprint origin of their first pixel and the last tap. */
#define KZR_NARROW_(tag, T)                                                                            \
    KZR_BUILDS(0, 0, 0, 0, 1, KzrStatusCode, ownCFilter32f_##tag##_C1R,                                \
               (const T* pSrc, int srcStep, T* pDst, int dstStep, int width, int height,               \
                const float* pKernel, int kW, int kH, int anchorX, int anchorY, float* pWork))         \
    KZR_BUILDS(0, 0, 0, 0, 1, void, ownDeploy8_3xX_##tag##_C1R,                                        \
               (int srcStep, T* pDst, const float* pKLast, int kH, const T* pSrc, float* pWork, int count)) \
    KZR_BUILDS(0, 0, 0, 0, 1, void, ownDeploy8_5xX_##tag##_C1R,                                        \
               (int srcStep, T* pDst, const float* pKLast, int kH, const T* pSrc, float* pWork, int count)) \
    KZR_BUILDS(0, 0, 0, 0, 1, void, ownDeploy4_3xX_##tag##_C1R,                                        \
               (int srcStep, T* pDst, const float* pKLast, int kH, const T* pSrc))                     \
    KZR_BUILDS(0, 0, 0, 0, 1, void, ownDeploy4_5xX_##tag##_C1R,                                        \
               (int srcStep, T* pDst, const float* pKLast, int kH, const T* pSrc))                     \
    KZR_BUILDS(0, 0, 0, 0, 1, void, ownLast3xX_##tag##_C1R,                                            \
               (int srcStep, T* pDst, const float* pKLast, int kH, const T* pSrc, int n))              \
    KZR_BUILDS(0, 0, 0, 0, 1, void, ownLast5xX_##tag##_C1R,                                            \
               (int srcStep, T* pDst, const float* pKLast, int kH, const T* pSrc, int n))              \
    KZR_BUILDS(0, 0, 0, 0, 1, void, ownLast_##tag##_C1R,                                               \
               (int srcStep, T* pDst, const float* pKLast, int kW, int kH, const T* pSrc, int n))
KZR_NARROW_(8u, uint8_t)
KZR_NARROW_(16u, uint16_t)
KZR_NARROW_(16s, int16_t)
#undef KZR_NARROW_
KZR_BUILDS(0, 0, 0, 0, 1, void, ownDeploy8_7xX_8u_C1R,
           (int srcStep, uint8_t* pDst, const float* pKLast, int kH, const uint8_t* pSrc, float* pWork, int count))

/* KZR-SECTION-END: integer filters */

/* ------------------------------------------------------------------------ */
/* AVX filter kernels for 32f images                                        */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: AVX float filter kernels */
/* AVX build only; unchecked. The kernel is passed as pKLast, its last tap,
 * and read backwards (a true convolution); steps are in bytes, whole floats.
 * Nothing outside the footprint is read and nothing outside the destination
 * region written; the AC4R kernels never write the fourth float of a pixel.
 * A width, height or kernel size below 1 does nothing.
 *
 * 2-D kernels: pSrc is the footprint origin, the source float that the last
 * tap multiplies for destination pixel (0, 0); kernel rows lie kstep floats
 * apart. */
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter_32f_C1R_j7z7,
           (const float* pSrc, int srcStep, int width, int height, const float* pKLast, int kstep,
            int kW, int kH, float* pDst, int dstStep))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter_32f_C3R_j7z7,
           (const float* pSrc, int srcStep, int width, int height, const float* pKLast, int kstep,
            int kW, int kH, float* pDst, int dstStep))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter_32f_C4R_j7z7,
           (const float* pSrc, int srcStep, int width, int height, const float* pKLast, int kstep,
            int kW, int kH, float* pDst, int dstStep))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilter_32f_AC4R_j7z7,
           (const float* pSrc, int srcStep, int width, int height, const float* pKLast, int kstep,
            int kW, int kH, float* pDst, int dstStep))
/* Row kernels: pSrc is the footprint origin of row 0, the first source float
 * that output 0 needs; K taps. Return 0. */
KZR_BUILDS(0, 0, 0, 0, 1, int, piFilterRow_32f_C1R_j7z7,
           (const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,
            const float* pKLast, int K))
KZR_BUILDS(0, 0, 0, 0, 1, int, piFilterRow_32f_C3R_j7z7,
           (const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,
            const float* pKLast, int K))
KZR_BUILDS(0, 0, 0, 0, 1, int, piFilterRow_32f_C4R_j7z7,
           (const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,
            const float* pKLast, int K))
KZR_BUILDS(0, 0, 0, 0, 1, int, piFilterRow_32f_AC4R_j7z7,
           (const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,
            const float* pKLast, int K))
/* Column kernels: pSrc is the top footprint row of destination row 0; tap j
 * (from the last) multiplies source row y + j. */
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterColumn_32f_C1R_j7z7,
           (const float* pSrc, int srcStep, int width, int height, const float* pKLast, int K,
            float* pDst, int dstStep))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterColumn_32f_AC4R_j7z7,
           (const float* pSrc, int srcStep, int width, int height, const float* pKLast, int K,
            float* pDst, int dstStep))

/* KZR-SECTION-END: AVX float filter kernels */

/* ------------------------------------------------------------------------ */
/* SSSE3-tier float filter kernels and float filter modules                 */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: SSSE3-tier float filter kernels and float modules */
/* Kernels of the float filters, called by the filter entries of their own
 * build (exported for tests and benchmarks). They check nothing.
 *
 * ownFilter_32f_C*R_j4z4 (j4, j5, j6): 2-D convolution of a region wider
 * than the kernel; pSrc is the footprint origin, pKernel the fourth-last tap
 * of the used taps (the last tap is pKernel[3]), steps in bytes; sums are
 * built in the destination, which must not overlap the footprint.
 *
 * Modules (answer 1 when every row was filtered, 0 when they declined):
 * ownFilter_32f_* (2-D), ownFilterRow_32f_* (row, not j7) and
 * ownFilterColumn* (column); pKLast is the last kernel tap, pBuf 16-byte
 * aligned scratch for the broadcast kernel (16 bytes per tap; 64 per tap for
 * the float AC4R column module). */
#define KZR_SIG_J4Z4_ (const float* pSrc, int srcStep, int width, int height, const float* pKernel, \
                       int kernelStep, int kW, int kH, float* pDst, int dstStep)
KZR_BUILDS(0, 1, 1, 1, 0, void, ownFilter_32f_C1R_j4z4, KZR_SIG_J4Z4_)
KZR_BUILDS(0, 1, 1, 1, 0, void, ownFilter_32f_C3R_j4z4, KZR_SIG_J4Z4_)
KZR_BUILDS(0, 1, 1, 1, 0, void, ownFilter_32f_C4R_j4z4, KZR_SIG_J4Z4_)
#define KZR_SIG_MOD2D_ (const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, \
                        const float* pKLast, int kW, int kH, float* pBuf)
KZR_ALL_BUILDS(int, ownFilter_32f_C1R, KZR_SIG_MOD2D_)
KZR_ALL_BUILDS(int, ownFilter_32f_C3R, KZR_SIG_MOD2D_)
KZR_ALL_BUILDS(int, ownFilter_32f_C4R, KZR_SIG_MOD2D_)
KZR_ALL_BUILDS(int, ownFilter_32f_AC4R, KZR_SIG_MOD2D_)
#define KZR_SIG_MOD1D_(T) (const T* pSrc, int srcStep, T* pDst, int dstStep, int width, int height, \
                           const float* pKLast, int K, float* pBuf)
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow_32f_C1R, KZR_SIG_MOD1D_(float))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow_32f_C3R, KZR_SIG_MOD1D_(float))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow_32f_C4R, KZR_SIG_MOD1D_(float))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow_32f_AC4R, KZR_SIG_MOD1D_(float))
KZR_ALL_BUILDS(int, ownFilterColumn_32f_C1R, KZR_SIG_MOD1D_(float))
KZR_ALL_BUILDS(int, ownFilterColumn_32f_AC4R, KZR_SIG_MOD1D_(float))
KZR_ALL_BUILDS(int, ownFilterColumn32f_16s_C1R, KZR_SIG_MOD1D_(int16_t))
KZR_ALL_BUILDS(int, ownFilterColumn32f_16s_AC4R, KZR_SIG_MOD1D_(int16_t))
KZR_ALL_BUILDS(int, ownFilterColumn32f_16u_C1R, KZR_SIG_MOD1D_(uint16_t))
KZR_ALL_BUILDS(int, ownFilterColumn32f_16u_AC4R, KZR_SIG_MOD1D_(uint16_t))
#undef KZR_SIG_J4Z4_
#undef KZR_SIG_MOD2D_
#undef KZR_SIG_MOD1D_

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
 * order, results rounded half away from zero and saturated. Unchecked;
 * the one-channel drivers return 0. */
#define KZR_SIG_G2D_(S, D) (const S* pSrc, int srcStep, int width, int height, const float* pKLast, \
                            int kStep, int kW, int kH, D* pDst, int dstStep, float* pAcc)
KZR_BUILDS(0, 0, 0, 0, 1, int, ownFilter32f_8u_C1R_j7z7, KZR_SIG_G2D_(uint8_t, uint8_t))
KZR_BUILDS(0, 0, 0, 0, 1, int, ownFilter32f_8u16s_C1R_j7z7, KZR_SIG_G2D_(uint8_t, int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, int, ownFilter32f_8s_C1R_j7z7, KZR_SIG_G2D_(int8_t, int8_t))
KZR_BUILDS(0, 0, 0, 0, 1, int, ownFilter32f_8s16s_C1R_j7z7, KZR_SIG_G2D_(int8_t, int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, int, ownFilter32f_16u_C1R_j7z7, KZR_SIG_G2D_(uint16_t, uint16_t))
KZR_BUILDS(0, 0, 0, 0, 1, int, ownFilter32f_16s_C1R_j7z7, KZR_SIG_G2D_(int16_t, int16_t))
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
/* Row kernels of the AVX integer row filters: `height` rows of `width`
 * pixels (at least 8); pSrc is the first sample of the first row's footprint
 * (width + K - 1 pixels), pKLast the kernel's last tap (the kernel is read
 * backwards), pAcc a float row of channels x width floats that the call
 * overwrites. Column kernels: `height` output rows of `width` elements (four
 * times the pixels for AC4R), pSrc the first of the K footprint rows of the
 * first output row, pAcc a float row of width floats. Steps in bytes; 16-bit
 * steps act as the next lower even step. Sums in a fixed single-precision
 * order, results rounded half away from zero and saturated; the AC4R forms
 * keep the destination alpha. Unchecked. */
#define KZR_SIG_RC_(T) (const T* pSrc, int srcStep, int width, int height, const float* pKLast, int K, \
                        T* pDst, int dstStep, float* pAcc)
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_8u_C1R_j7z7, KZR_SIG_RC_(uint8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_8u_C3R_j7z7, KZR_SIG_RC_(uint8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_8u_C4R_j7z7, KZR_SIG_RC_(uint8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_8u_AC4R_j7z7, KZR_SIG_RC_(uint8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_16u_C1R_j7z7, KZR_SIG_RC_(uint16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_16u_C3R_j7z7, KZR_SIG_RC_(uint16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_16u_C4R_j7z7, KZR_SIG_RC_(uint16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_16u_AC4R_j7z7, KZR_SIG_RC_(uint16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_16s_C1R_j7z7, KZR_SIG_RC_(int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_16s_C3R_j7z7, KZR_SIG_RC_(int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_16s_C4R_j7z7, KZR_SIG_RC_(int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterRow32f_16s_AC4R_j7z7, KZR_SIG_RC_(int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterColumn32f_8u_C1R_j7z7, KZR_SIG_RC_(uint8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterColumn32f_8u_AC4R_j7z7, KZR_SIG_RC_(uint8_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterColumn32f_16u_C1R_j7z7, KZR_SIG_RC_(uint16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterColumn32f_16u_AC4R_j7z7, KZR_SIG_RC_(uint16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterColumn32f_16s_C1R_j7z7, KZR_SIG_RC_(int16_t))
KZR_BUILDS(0, 0, 0, 0, 1, void, ownFilterColumn32f_16s_AC4R_j7z7, KZR_SIG_RC_(int16_t))
#undef KZR_SIG_RC_

/* KZR-SECTION-END: AVX integer row and column kernels */

/* ------------------------------------------------------------------------ */
/* Integer filter modules of the SSE builds                                 */
/* ------------------------------------------------------------------------ */

/* KZR-SECTION: integer filter modules */
/* Row module kernels (unchecked): `height` rows of `width` pixels filtered
 * with the kernelSize taps read backwards from pKLast, the source at the
 * footprint origin, sums rounded in the current rounding mode and saturated
 * (8u and 16u: a NaN gives 0; 16s: -32768). pBuffer: 16-byte aligned
 * scratch of 4 * kernelSize floats. Return 0 for a kernel below 3 taps
 * (nothing written) and, 16-bit C1R and C3R, at a row whose source starts at
 * an odd address (earlier rows written); otherwise 1. AC4R keeps the
 * destination alpha. */
#define KZR_ROWMOD_(T) (const T* pSrc, int srcStep, T* pDst, int dstStep, int width, int height, \
                        const float* pKLast, int kernelSize, float* pBuffer)
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_8u_C1R, KZR_ROWMOD_(uint8_t))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_8u_C3R, KZR_ROWMOD_(uint8_t))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_8u_C4R, KZR_ROWMOD_(uint8_t))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_8u_AC4R, KZR_ROWMOD_(uint8_t))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_16s_C1R, KZR_ROWMOD_(int16_t))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_16s_C3R, KZR_ROWMOD_(int16_t))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_16s_C4R, KZR_ROWMOD_(int16_t))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_16s_AC4R, KZR_ROWMOD_(int16_t))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_16u_C1R, KZR_ROWMOD_(uint16_t))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_16u_C3R, KZR_ROWMOD_(uint16_t))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_16u_C4R, KZR_ROWMOD_(uint16_t))
KZR_BUILDS(1, 1, 1, 1, 0, int, ownFilterRow32f_16u_AC4R, KZR_ROWMOD_(uint16_t))
#undef KZR_ROWMOD_

/* Two-row accumulation kernels (unchecked): width elements (pixels times
 * channels, at least 4) of one source row filtered with a row of kW >= 3
 * broadcast blocks (16s: taps times 2^-16). A stores into pAcc when flag is
 * 0 and adds otherwise; B adds pKernel1's sums to pAcc1 and stores
 * pKernel2's into pAcc2 when k is 1, adding otherwise. Accumulator rows and
 * kernel blocks 16-byte aligned; exactly width floats are touched. */
#define KZR_AROW_(T) (const T* pSrc, float* pAcc, int width, const float* pKernel, int kW, int flag)
#define KZR_BROW_(T) (const T* pSrc, float* pAcc1, float* pAcc2, int width, const float* pKernel1, \
                      const float* pKernel2, int kW, int k)
KZR_ALL_BUILDS(void, ownAFilterRow32f_8u_C1R, KZR_AROW_(uint8_t))
KZR_ALL_BUILDS(void, ownAFilterRow32f_8u_C3R, KZR_AROW_(uint8_t))
KZR_ALL_BUILDS(void, ownAFilterRow32f_8u_C4R, KZR_AROW_(uint8_t))
KZR_ALL_BUILDS(void, ownBFilterRow32f_8u_C1R, KZR_BROW_(uint8_t))
KZR_ALL_BUILDS(void, ownBFilterRow32f_8u_C3R, KZR_BROW_(uint8_t))
KZR_ALL_BUILDS(void, ownBFilterRow32f_8u_C4R, KZR_BROW_(uint8_t))
KZR_ALL_BUILDS(void, ownAFilterRow32f_16s_C1R, KZR_AROW_(int16_t))
KZR_ALL_BUILDS(void, ownAFilterRow32f_16s_C3R, KZR_AROW_(int16_t))
KZR_ALL_BUILDS(void, ownAFilterRow32f_16s_C4R, KZR_AROW_(int16_t))
KZR_ALL_BUILDS(void, ownBFilterRow32f_16s_C1R, KZR_BROW_(int16_t))
KZR_ALL_BUILDS(void, ownBFilterRow32f_16s_C3R, KZR_BROW_(int16_t))
KZR_ALL_BUILDS(void, ownBFilterRow32f_16s_C4R, KZR_BROW_(int16_t))
KZR_ALL_BUILDS(void, ownAFilterRow32f_16u_C1R, KZR_AROW_(uint16_t))
KZR_ALL_BUILDS(void, ownAFilterRow32f_16u_C3R, KZR_AROW_(uint16_t))
KZR_ALL_BUILDS(void, ownAFilterRow32f_16u_C4R, KZR_AROW_(uint16_t))
KZR_ALL_BUILDS(void, ownBFilterRow32f_16u_C1R, KZR_BROW_(uint16_t))
KZR_ALL_BUILDS(void, ownBFilterRow32f_16u_C3R, KZR_BROW_(uint16_t))
KZR_ALL_BUILDS(void, ownBFilterRow32f_16u_C4R, KZR_BROW_(uint16_t))
#undef KZR_AROW_
#undef KZR_BROW_

/* Three-row column steps for 8u rows of n >= 4 samples (unchecked): products
 * of widened rows and the broadcast blocks T0, T1, T2 at pTaps, into 16-byte
 * aligned accumulator rows of n rounded up to 4 floats. First: acc0 =
 * a*T0 + b*T1, acc1 = b*T0 (b one step below a). Middle: A += s*T2,
 * B += s*T1, C = s*T0 (flag 2) or C += s*T0. Last: acc0 += a*T1,
 * acc1 = (a*T0 + acc1) + b*T1. One: acc = s*T0 (flag 0) or acc += s*T0. */
KZR_ALL_BUILDS(void, ownFirstFiltCol32f_8u,
               (const uint8_t* pSrc, int srcStep, float* pAcc0, float* pAcc1, int n, const float* pTaps))
KZR_ALL_BUILDS(void, ownBFilterColumn32f_8u_C1R,
               (const uint8_t* pSrc, float* pAccA, float* pAccB, float* pAccC, int n, const float* pTaps,
                int flag))
KZR_ALL_BUILDS(void, ownLastFiltCol32f_8u,
               (const uint8_t* pSrc, int srcStep, float* pAcc0, float* pAcc1, int n, const float* pTaps))
KZR_ALL_BUILDS(void, ownOneFiltCol32f_8u,
               (const uint8_t* pSrc, float* pAcc, int n, const float* pTaps, int flag))

/* KZR-SECTION-END: integer filter modules */

#ifdef __cplusplus
}
#endif

#endif /* KZR_H */
