CREATE TABLE "KORU"."D_KANBYO" (
  "ID" bigint NOT NULL,
  "BNO" integer NOT NULL,
  "RNO" integer NOT NULL,
  "ADDDTE" timestamp with time zone,
  "BKNO" character varying(8),
  "DISTKBN" integer,
  "BYONM" character varying(200),
  "HJIKI" character varying(8),
  "ENDDTE" timestamp with time zone,
  "TENKI" integer,
  "BIKO" character varying(128),
  "DELKBN" integer,
  "BYOCD" character varying(5),
  "INSDTM" timestamp with time zone,
  "INSUSERID" character varying(24),
  "DELDTM" timestamp with time zone,
  "DELUSERID" character varying(24),
  CONSTRAINT "D_KANBYO_pkey" PRIMARY KEY ("ID", "BNO", "RNO")
);
ALTER TABLE "KORU"."D_KANBYO" OWNER TO postgres;
COMMENT ON TABLE "KORU"."D_KANBYO" IS '患者病名';
COMMENT ON COLUMN "KORU"."D_KANBYO"."ID" IS '患者ID';
COMMENT ON COLUMN "KORU"."D_KANBYO"."BNO" IS '病名連番';
COMMENT ON COLUMN "KORU"."D_KANBYO"."RNO" IS '履歴連番';
COMMENT ON COLUMN "KORU"."D_KANBYO"."ADDDTE" IS '登録日';
COMMENT ON COLUMN "KORU"."D_KANBYO"."BKNO" IS '病名管理番号';
COMMENT ON COLUMN "KORU"."D_KANBYO"."DISTKBN" IS '疑い区分';
COMMENT ON COLUMN "KORU"."D_KANBYO"."BYONM" IS '病名';
COMMENT ON COLUMN "KORU"."D_KANBYO"."HJIKI" IS '発生時期';
COMMENT ON COLUMN "KORU"."D_KANBYO"."ENDDTE" IS '終了日';
COMMENT ON COLUMN "KORU"."D_KANBYO"."TENKI" IS '転帰';
COMMENT ON COLUMN "KORU"."D_KANBYO"."BIKO" IS '備考';
COMMENT ON COLUMN "KORU"."D_KANBYO"."DELKBN" IS '削除区分';
COMMENT ON COLUMN "KORU"."D_KANBYO"."INSDTM" IS '登録日時';
COMMENT ON COLUMN "KORU"."D_KANBYO"."INSUSERID" IS '登録ユーザーID';
COMMENT ON COLUMN "KORU"."D_KANBYO"."DELDTM" IS '削除日時';
COMMENT ON COLUMN "KORU"."D_KANBYO"."DELUSERID" IS '削除ユーザーID';
