[FrmQuorvid]
PageControlVideo.FlatColorAdjustment=-2147483648
