/* Resource ids of the settings-UI resource libraries. The numbers are the
   ones the settings user interface loads; they cannot change. */
#ifndef VDRU_IDS_H
#define VDRU_IDS_H
/* clang-format off */

/* Dialog templates */
#define IDD_ABOUT                 100
#define IDD_UNPRINTABLE_AREA      104
#define IDD_NAME_ENTRY            107
#define IDD_PAPER_PAGE            132
#define IDD_CUSTOM_PAPER_LIST     133
#define IDD_QUALITY_PAGE          134
#define IDD_COLOR                 135
#define IDD_WATERMARK_EDITOR      137
#define IDD_FINISHING_PAGE        138
#define IDD_LAYOUT_PAGE           139
#define IDD_ABOUT_BOX             140
#define IDD_BORDER_LINE           141
#define IDD_JOB_SETTING           146
#define IDD_EASY_SET              156
#define IDD_MAILBOX_SETTING       158
#define IDD_QUALITY_DETAIL        211
#define IDD_FOUR_WAY_CHOICE       212
#define IDD_DEVICE_OPTIONS_PAGE   215
#define IDD_GUTTER_WIDTH          216
#define IDD_STAPLE_WIDTH          217
#define IDD_WIDTH_DETAILS         1310
#define IDD_UNIT_WIDTH_DETAILS    4029
#define IDD_CUSTOM_PAPER_SIZE     1502

/* The product-line statics of the two About dialogs: the only controls whose
   text differs between the libraries. */
#define IDC_ABOUT_PRODUCT_LINE    701
#define IDC_ABOUT_BOX_PRODUCT_LINE 1027

/* Dialog initialisation data: a resource type of its own. Lists 2000 and
   4025 carry the combo-box entries of the paper and layout pages but no
   dialog has their ids, so the dialog manager never applies them itself. */
#define RT_DLGINIT                240
#define IDL_FINISHING_PAGE        138
#define IDL_PAPER_PAGE            2000
#define IDL_LAYOUT_PAGE           4025

#define IDV_VERSION               1

/* clang-format on */
#endif
