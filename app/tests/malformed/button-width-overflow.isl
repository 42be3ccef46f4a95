[FrmQuorvid]
EditPath.ButtonWidth=2147483647
